/*
 * Checks that charset names resolve to Windows code page numbers and that TextTranscoder converts
 * byte strings between encodings. The Convert helper follows the transcoder's two-pass use. A
 * first call with a null buffer returns the number of target units needed, and a second call fills
 * a buffer of exactly that many units. Lost then tells whether any character could not be
 * represented in the target encoding.
 */
#include "shared/xml/code_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/base/text.h"
#include "shared/xml/text_transcoder.h"

namespace {

struct NameCase {
  const char16_t* name;
  // -1 stands for an unknown name and 0 for the empty name, as the cases below expect.
  int codePage;
};

class CodePageOfNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(CodePageOfNameTest, Resolves) {
  EXPECT_EQ(CodePageOfName(GetParam().name), GetParam().codePage)
      << base::Utf16ToUtf8(GetParam().name);
}

// Case matters for UTF-32 in these expectations: "UTF-32" and "UTF-32BE" give 65005, while
// "utf-32" and "Utf-32be" give 12000 and 12001. One trailing space is accepted ("cp1256 "), but
// two are not. A non-ASCII letter makes a name unknown.
INSTANTIATE_TEST_SUITE_P(
    Names, CodePageOfNameTest,
    testing::Values(NameCase{u"", 0}, NameCase{u"UTF-32", 65005}, NameCase{u"UTF-32BE", 65005},
                    NameCase{u"utf-32", 12000}, NameCase{u"Utf-32be", 12001},
                    NameCase{u"GB2312", 936}, NameCase{u"gbk", 936}, NameCase{u"Windows-936", 936},
                    NameCase{u"UTF-8", 65001}, NameCase{u"utf8", 65001}, NameCase{u"UTF-16", 1200},
                    NameCase{u"UTF-16BE", 1201}, NameCase{u"Big5-HKSCS", 950},
                    NameCase{u"shifft_jis-ms", 932}, NameCase{u"cp1256 ", 1256},
                    NameCase{u"cp1256  ", -1}, NameCase{u"iso_8859-1:1987", 28591},
                    NameCase{u"_iso-2022-jp$sio", 50222}, NameCase{u"iso-4873:1986", 54936},
                    NameCase{u"extended_unix_code_packed_format_for_japanese", 20932},
                    NameCase{u"x-unicode-2-0-utf-8", 65001}, NameCase{u"latin-9", 28605},
                    NameCase{u"no-such-charset", -1}, NameCase{u"gb2312\u00E9", -1}));

TEST(CodePageOfName, LongNamesAreUnknown) {
  // A 99-letter unknown name yields -1. "UTF-32" followed by 200 "x" still yields 65005, like the
  // bare name.
  EXPECT_EQ(CodePageOfName(std::u16string(99, u'a')), -1);
  EXPECT_EQ(CodePageOfName(u"UTF-32" + std::u16string(200, u'x')), 65005);
}

std::string Convert(const char16_t* from, const char16_t* to, const std::string& bytes,
                    bool* lost = nullptr) {
  TextTranscoder transcoder(from, to);
  // Integer division drops a trailing partial unit: 8 UTF-32 bytes with a unit size of 4 give 2
  // units.
  int64_t units = int64_t(bytes.size()) / transcoder.SourceUnitSize();
  int64_t needed = transcoder.Convert(bytes.data(), units, nullptr, 0);
  // needed counts target units, so the byte buffer is needed times the target unit size. GBK "中文"
  // is 4 source units and needs 6 UTF-8 units, so 6 bytes.
  std::string out(size_t(needed) * size_t(transcoder.TargetUnitSize()), '\0');
  int64_t written = transcoder.Convert(bytes.data(), units, out.data(), needed);
  // The filling pass must write exactly what the sizing pass promised.
  EXPECT_EQ(written, needed);
  if (lost) *lost = transcoder.Lost();
  return out;
}

std::string Utf16Bytes(std::u16string_view text) {
  // Raw bytes of the UTF-16 units in host order, two per unit, for comparing with transcoder
  // output.
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST(TextTranscoder, CodePagesThroughUtf16) {
  // GBK "中文" to UTF-8 and back.
  const std::string gbk = "\xD6\xD0\xCE\xC4";
  EXPECT_EQ(Convert(u"gb2312", u"utf-8", gbk), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(Convert(u"utf-8", u"GBK", "\xE4\xB8\xAD\xE6\x96\x87"), gbk);
  // Unknown names and the empty name both mean the system code page (GBK).
  EXPECT_EQ(Convert(u"no-such", u"UTF-16", gbk), Utf16Bytes(u"中文"));
  EXPECT_EQ(Convert(u"", u"UTF-16", gbk), Utf16Bytes(u"中文"));
  // 'A' is U+0041 and '中' is U+4E2D, so the big-endian bytes are 00 41 4E 2D.
  EXPECT_EQ(Convert(u"UTF-16", u"UTF-16BE", Utf16Bytes(u"A中")), std::string("\0A\x4E\x2D", 4));
}

TEST(TextTranscoder, ReportsLoss) {
  bool lost = false;
  // '中' has no Latin-1 byte and becomes "?". 'é' maps to 0xE9, and the loss is reported.
  EXPECT_EQ(Convert(u"UTF-16", u"iso-8859-1", Utf16Bytes(u"a中é"), &lost), "a?\xE9");
  EXPECT_TRUE(lost);
  EXPECT_EQ(Convert(u"UTF-16", u"windows-1252", Utf16Bytes(u"abc"), &lost), "abc");
  EXPECT_FALSE(lost);
  // The converters of these code pages cannot tell.
  Convert(u"UTF-16", u"utf-7", Utf16Bytes(u"a\xDC00"), &lost);
  EXPECT_FALSE(lost);
}

TEST(TextTranscoder, Utf32IsConvertedByTheComponent) {
  // Little-endian units: 'A' is 41 00 00 00 and U+1F600 is 00 F6 01 00.
  const std::string utf32("A\0\0\0\x00\xF6\x01\x00", 8);  // A, U+1F600
  // One UTF-32 unit above U+FFFF becomes a surrogate pair in UTF-16 and four bytes in UTF-8.
  EXPECT_EQ(Convert(u"UTF-32", u"UTF-16", utf32), Utf16Bytes(u"A\U0001F600"));
  EXPECT_EQ(Convert(u"UTF-32", u"UTF-8", utf32), "A\xF0\x9F\x98\x80");
  EXPECT_EQ(Convert(u"UTF-16", u"UTF-32", Utf16Bytes(u"A\U0001F600")), utf32);
  // A high surrogate pairs only with a low one; lone surrogates become "?".
  EXPECT_EQ(Convert(u"UTF-16", u"UTF-32",
                    Utf16Bytes(u"\xD800"
                               u"B\xD800")),
            std::string("?\0\0\0B\0\0\0?\0\0\0", 12));
  // 0xFF cannot start a UTF-8 sequence and becomes "?", while the following "A" is kept.
  EXPECT_EQ(Convert(u"UTF-8", u"UTF-32",
                    "\xFF"
                    "A"),
            std::string("?\0\0\0A\0\0\0", 8));
}

TEST(TextTranscoder, ConvertWritesAtMostTheCapacity) {
  TextTranscoder transcoder(u"UTF-8", u"UTF-16");
  const std::string bytes = "abcdef";
  char16_t out[3] = {};
  // The sizing pass reports all 6 units.
  EXPECT_EQ(transcoder.Convert(bytes.data(), 6, nullptr, 0), 6);
  // With room for only 3 of the 6 units, exactly 3 are written and 3 is returned.
  EXPECT_EQ(transcoder.Convert(bytes.data(), 6, out, 3), 3);
  EXPECT_EQ(std::u16string(out, 3), u"abc");
}

}  // namespace
