// Initialization files (version.ini): "[section]" lines and "key=value"
// lines. On Windows through the system's profile-file calls; in the native
// build through a small reader and writer of our own with the same rules:
// section and key names match without regard to case, blanks around keys and
// values are ignored, and a value read into a buffer of N characters keeps at
// most N - 1 of them.
#pragma once

#include <string>

namespace gallery {

std::u16string ReadProfileFileString(const std::u16string& path, const std::u16string& section,
                                     const std::u16string& key, const std::u16string& defaultValue,
                                     size_t bufferChars);

// Creates the file or section when missing; replaces the key's value.
bool WriteProfileFileString(const std::u16string& path, const std::u16string& section,
                            const std::u16string& key, const std::u16string& value);

}  // namespace gallery
