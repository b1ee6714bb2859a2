// The text of an initialization file, as the native build's profile-file
// functions read and change it: "[section]" lines, "key=value" lines, names
// matched without regard to ASCII case, blanks around names and values
// ignored, a value in matching quotes taken without them.
#pragma once

#include <string>

namespace gallery {

// False when the section or the key is not there.
bool FindProfileValue(const std::string& text, const std::string& section, const std::string& key,
                      std::string& value);

// The text with the key's value replaced, or the key added at the end of its
// section, or the section added at the end. Lines end with CR LF.
std::string SetProfileValue(const std::string& text, const std::string& section,
                            const std::string& key, const std::string& value);

}  // namespace gallery
