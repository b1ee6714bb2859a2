// Text conversions between UTF-8, UTF-16 and the system's ANSI code page, and ASCII case
// folding. UTF-16 (char16_t) is the programs' own text; UTF-8 is the host's file names and
// the wire; the ANSI code page (936 on the users' systems) is what old file formats and the
// collation of names use.
#pragma once

#include <string>
#include <string_view>

namespace base {

// Lossy: each invalid or cut-off sequence becomes `replacement`, one per bad lead byte.
std::u16string Utf8ToUtf16(std::string_view bytes, char16_t replacement = 0xFFFD);
// Lossy: unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Strict: false (and `out` untouched) on any invalid sequence or unpaired surrogate.
bool Utf8ToUtf16Strict(std::string_view bytes, std::u16string* out);
bool Utf16ToUtf8Strict(std::u16string_view text, std::string* out);

// Code page 0 is the system's ANSI code page (936 here and on the users' systems).
constexpr int kAnsiCodePage = 0;
bool IsCodePageSupported(int codePage);
// Bytes the code page cannot decode become a stand-in character (which one, and whether a broken
// lead byte takes the byte after it along, is the system converter's choice). Empty for an
// unsupported code page.
std::u16string DecodeCodePage(int codePage, std::string_view bytes);
// Characters the code page lacks become '?' and set *lost when `lost` is given.
std::string EncodeCodePage(int codePage, std::u16string_view text, bool* lost = nullptr);
inline std::u16string AnsiToUtf16(std::string_view bytes) {
  return DecodeCodePage(kAnsiCodePage, bytes);
}
inline std::string Utf16ToAnsi(std::u16string_view text, bool* lost = nullptr) {
  return EncodeCodePage(kAnsiCodePage, text, lost);
}

// ASCII letters only; every other unit is returned as it is.
constexpr char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
std::u16string AsciiLowerCopy(std::u16string_view text);
std::string AsciiLowerCopy(std::string_view text);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
// Position of `needle` in `text` with ASCII letters compared without case; npos when absent.
size_t FindIgnoringAsciiCase(std::u16string_view text, std::u16string_view needle);

}  // namespace base
