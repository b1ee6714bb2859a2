// What the platform's code page converter provides to TextTranscoder.
#pragma once

#include <string>
#include <string_view>

namespace xml_detail {

bool PlatformSupportsCodePage(int code_page);
// Code page bytes to UTF-16; code page 0 is the system code page.
std::u16string PlatformDecode(int code_page, std::string_view bytes);
// UTF-16 to code page bytes; sets *lost when `lost` is given and some
// character had no mapping.
std::string PlatformEncode(int code_page, std::u16string_view text, bool* lost);

}  // namespace xml_detail
