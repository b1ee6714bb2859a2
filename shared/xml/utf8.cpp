/*
 * Converts between UTF-8 and UTF-16 by hand. Decoding checks each sequence for its lead byte, its
 * continuation bytes, its length, overlong forms, surrogates and the Unicode range. Encoding joins
 * surrogate pairs and writes one to four bytes per code point.
 */
#include "xml/utf8.h"

#include <cstdint>

namespace xml_detail {

std::u16string Utf8ToUtf16(std::string_view bytes, char16_t replacement) {
  std::u16string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    uint8_t lead = s[i];
    if (lead < 0x80) {
      out += char16_t(lead);
      ++i;
      continue;
    }
    // A continuation byte (0x80 to 0xBF) in the lead position gets length 0 and is always
    // rejected.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    uint32_t code = lead & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
    // Lead bytes above 0xF4 and sequences cut off by the end of the input fail here.
    bool valid = length != 0 && lead <= 0xF4 && i + length <= n;
    for (size_t k = 1; valid && k < length; ++k) {
      valid = (s[i + k] & 0xC0) == 0x80;
      code = (code << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms are rejected. For example, C0 80 decodes to 0, which is below 0x80.
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!valid || code < kSmallest[length] || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      out += replacement;
      // Only the lead byte is consumed, so the following bytes are read again. E4 B8 41 gives a
      // replacement for E4, another for B8, then "A".
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      out += char16_t(0xD800 + (code >> 10));
      out += char16_t(0xDC00 + (code & 0x3FF));
    } else {
      out += char16_t(code);
    }
    i += length;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDFFF) {
      bool paired =
          code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      if (paired) {
        // The pair is decoded as in UTF-16, and both units are consumed.
        code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        code = 0xFFFD;
      }
    }
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += char(0xE0 | (code >> 12));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    } else {
      // Code is at most 0x10FFFF here, so the lead byte stays within F0 to F4.
      out += char(0xF0 | (code >> 18));
      out += char(0x80 | ((code >> 12) & 0x3F));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }
  return out;
}

}  // namespace xml_detail
