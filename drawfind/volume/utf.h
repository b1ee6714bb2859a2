// UTF-8 <-> UTF-16 for paths and test output. Invalid sequences become U+FFFD.
#pragma once

#include <string>

namespace drawfind {

std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace drawfind
