/*
 * Turns request targets into UTF-16 names and back into strict request-line text. SplitTarget cuts
 * the path from the query, PercentDecode turns escapes back into bytes, and DecodeOutsideText
 * reads those bytes as UTF-8 or, when they are not valid UTF-8, as code page 936. DecodeTargetPath
 * and DecodeQueryValue chain these three steps. EscapeTarget goes the other way, and it shares
 * StartsEscape with PercentDecode so that both agree on which "%" begins an escape. No state is
 * kept between calls.
 */
#include "tools/gallery_service/request_target.h"

#include "shared/base/text.h"

namespace galleryservice {

namespace {

constexpr int kChineseCodePage = 936;

// Returns -1 for any byte that is not a hexadecimal digit, which StartsEscape tests for.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// All three bytes must lie inside the text, so a "%4" at the very end is not an escape. For
// "a%41", at = 1 and 3 < 4 holds.
bool StartsEscape(std::string_view text, size_t at) {
  return at + 2 < text.size() && text[at] == '%' && HexValue(text[at + 1]) >= 0 &&
         HexValue(text[at + 2]) >= 0;
}

}  // namespace

void SplitTarget(std::string_view target, std::string_view* path, std::string_view* query) {
  size_t mark = target.find('?');
  *path = target.substr(0, mark);
  *query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (StartsEscape(text, i)) {
      // The high digit is worth 16, so "%4a" gives 4*16+10 = 74. The i += 2 below and the loop's
      // own ++i step past all three characters.
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (plusIsSpace && text[i] == '+') {
      decoded += ' ';
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The key is compared exactly, case and escapes included, against the text before the first "=" of
// each "&"-separated pair, and the first match wins. For "a=1&b=2" and key "b", the pair "a=1"
// fails, "a=1&" is dropped, and "b=2" yields "2".
bool FindQueryValue(std::string_view query, std::string_view key, std::string* rawValue) {
  while (true) {
    size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    size_t equals = pair.find('=');
    if (pair.substr(0, equals) == key) {
      *rawValue = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
      return true;
    }
    if (end == std::string_view::npos) return false;
    query.remove_prefix(end + 1);
  }
}

std::u16string DecodeOutsideText(std::string_view bytes) {
  std::u16string text;
  // Pure ASCII is valid UTF-8, so code page 936 is used only for text with bytes that do not form
  // UTF-8.
  if (base::Utf8ToUtf16Strict(bytes, &text)) return text;
  return base::DecodeCodePage(kChineseCodePage, bytes);
}

std::u16string DecodeTargetPath(std::string_view target) {
  std::string_view path, query;
  SplitTarget(target, &path, &query);
  // Paths are not form-encoded, so a "+" in a path stays a "+".
  return DecodeOutsideText(PercentDecode(path, false));
}

std::u16string DecodeQueryValue(std::string_view target, std::string_view key) {
  std::string_view path, query;
  SplitTarget(target, &path, &query);
  std::string raw;
  if (!FindQueryValue(query, key, &raw)) return {};
  // An absent key and a key with an empty value both give an empty result.
  return DecodeOutsideText(PercentDecode(raw, true));
}

std::string EscapeTarget(std::string_view target) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kNotInRequestLine = "\"<>\\^`{|}#";
  std::string escaped;
  escaped.reserve(target.size());
  for (size_t i = 0; i < target.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(target[i]);
    // A byte is kept only if it is printable ASCII, not one of the listed characters, and not a
    // "%" that starts no escape. So "%zz" becomes "%25zz", a blank becomes "%20", and byte 0xC3
    // becomes "%C3" (0xC3>>4 = 12 gives 'C', 0xC3&15 = 3 gives '3').
    bool plain = c > 0x20 && c < 0x7F && kNotInRequestLine.find(char(c)) == std::string_view::npos &&
                 (c != '%' || StartsEscape(target, i));
    if (plain) {
      escaped += char(c);
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 15];
    }
  }
  return escaped;
}

}  // namespace galleryservice
