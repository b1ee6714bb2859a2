/*
 * Converts between UTF-8 and UTF-16 and folds ASCII case. One decoder per encoding reports a code
 * point and its length, with 0 meaning invalid, and one appender per encoding writes a code point
 * out. The lossy converters write U+FFFD and move on by one unit. The strict ones stop, and
 * because they build into a local string, they leave the caller's output untouched on failure.
 */
#include "shared/base/text.h"

#include <cstdint>

namespace base {
namespace {

// Decodes one UTF-8 sequence at `i`; 0 length means the lead byte starts no valid sequence.
struct Decoded {
  uint32_t code = 0;
  size_t length = 0;
};

// The lead byte gives the length: 1 for 00–7F, 2 for C0–DF, 3 for E0–EF and 4 for F0–F4. A stray
// continuation byte, a lead above F4 and a sequence running past `n` all give length 0.
Decoded DecodeUtf8(const uint8_t* s, size_t n, size_t i) {
  uint8_t lead = s[i];
  if (lead < 0x80) return {lead, 1};
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || i + length > n) return {};
  uint32_t code = lead & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
  for (size_t k = 1; k < length; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return {};
    code = (code << 6) | (s[i + k] & 0x3F);
  }
  // Rejects overlong forms, code points beyond U+10FFFF and surrogates. For example, C0 AF decodes
  // to 0x2F, which is below 0x80 for a 2-byte form, so it is refused.
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {};
  }
  return {code, length};
}

// U+1F600 becomes 0xF600 after the subtraction, and then 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200
// = 0xDE00. Callers pass only decoded, valid code points.
void AppendUtf16(std::u16string& out, uint32_t code) {
  if (code >= 0x10000) {
    code -= 0x10000;
    out += char16_t(0xD800 + (code >> 10));
    out += char16_t(0xDC00 + (code & 0x3FF));
  } else {
    out += char16_t(code);
  }
}

// Picks 1 to 4 bytes from the size of the code point. The input is expected to be at most U+10FFFF
// and not a lone surrogate.
void AppendUtf8(std::string& out, uint32_t code) {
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
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// The code point at `i` and how many units it takes; 0 for an unpaired surrogate.
Decoded DecodeUtf16(std::u16string_view text, size_t i) {
  uint32_t unit = text[i];
  if (unit < 0xD800 || unit > 0xDFFF) return {unit, 1};
  if (unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    return {0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u), 2};
  }
  return {};
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view bytes, char16_t replacement) {
  std::u16string out;
  // No sequence of n bytes produces more than n UTF-16 units, so one allocation is enough.
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    Decoded decoded = DecodeUtf8(s, bytes.size(), i);
    // Skips exactly one byte, so the continuation bytes after a bad lead are each replaced on
    // their own.
    if (decoded.length == 0) {
      out += replacement;
      ++i;
      continue;
    }
    AppendUtf16(out, decoded.code);
    i += decoded.length;
  }
  return out;
}

bool Utf8ToUtf16Strict(std::string_view bytes, std::u16string* out) {
  std::u16string text;
  text.reserve(bytes.size());
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    Decoded decoded = DecodeUtf8(s, bytes.size(), i);
    if (decoded.length == 0) return false;
    AppendUtf16(text, decoded.code);
    i += decoded.length;
  }
  *out = std::move(text);
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    Decoded decoded = DecodeUtf16(text, i);
    // A lone surrogate becomes U+FFFD, the three bytes EF BF BD, and the loop moves past only that
    // one unit.
    AppendUtf8(out, decoded.length ? decoded.code : 0xFFFD);
    i += decoded.length ? decoded.length : 1;
  }
  return out;
}

bool Utf16ToUtf8Strict(std::u16string_view text, std::string* out) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    Decoded decoded = DecodeUtf16(text, i);
    if (decoded.length == 0) return false;
    AppendUtf8(bytes, decoded.code);
    i += decoded.length;
  }
  *out = std::move(bytes);
  return true;
}

std::u16string AsciiLowerCopy(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = AsciiLower(c);
  return out;
}

std::string AsciiLowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

size_t FindIgnoringAsciiCase(std::u16string_view text, std::u16string_view needle) {
  // An empty needle matches at 0, and a needle longer than the text never matches.
  if (needle.empty()) return 0;
  if (needle.size() > text.size()) return std::u16string_view::npos;
  const char16_t first = AsciiLower(needle[0]);
  // Compares the first unit cheaply and does the full case-folded comparison only where it
  // matches.
  for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (AsciiLower(text[i]) != first) continue;
    if (EqualsIgnoringAsciiCase(text.substr(i, needle.size()), needle)) return i;
  }
  return std::u16string_view::npos;
}

}  // namespace base
