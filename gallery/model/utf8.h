// UTF-16 <-> UTF-8 for the native build's file names and INI files.
// Unpaired surrogates become U+FFFD; invalid UTF-8 bytes become U+FFFD.
#pragma once

#include <string>

namespace gallery {

std::string ToUtf8(const std::u16string& text);
std::u16string FromUtf8(const std::string& text);

}  // namespace gallery
