// UTF-8 <-> UTF-16, done by the component itself so that both platforms
// treat broken input alike.
#pragma once

#include <string>
#include <string_view>

namespace xml_detail {

// Invalid or cut-off sequences become `replacement`, one per bad lead byte.
std::u16string Utf8ToUtf16(std::string_view bytes, char16_t replacement = 0xFFFD);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace xml_detail
