/*
 * Checks the UTF-8, UTF-16 and code-page converters and the ASCII-only case helpers. The lossy and
 * strict forms are run on the same inputs: they must agree on valid text, and on broken text the
 * lossy form substitutes while the strict form refuses and leaves its output untouched.
 */
#include "shared/base/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf, LossyAndStrictAgreeOnValidTextAndDifferOnBrokenText) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
    bool valid;
  };
  // The lossy decoder writes one U+FFFD for each byte where no valid sequence starts. A cut-off or
  // rejected sequence therefore gives one replacement per byte rather than one per sequence.
  const Case cases[] = {
      {"abc", u"abc", true},
      {"\xE4\xB8\xAD\xE6\x96\x87", u"中文", true},
      {"\xF0\x9F\x98\x80", u"\U0001F600", true},
      {"a\xFF" "b", u"a\uFFFDb", false},               // not a lead byte
      {"\xE4\xB8", u"\uFFFD\uFFFD", false},             // cut off
      {"\xC0\xAF", u"\uFFFD\uFFFD", false},             // overlong "/"
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},   // a surrogate written as UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::Utf8ToUtf16(c.utf8), c.utf16);
    std::u16string strict = u"untouched";
    EXPECT_EQ(base::Utf8ToUtf16Strict(c.utf8, &strict), c.valid);
    EXPECT_EQ(strict, c.valid ? c.utf16 : u"untouched");
  }
  std::string out = "untouched";
  EXPECT_FALSE(base::Utf16ToUtf8Strict(u"a\xD800", &out));
  EXPECT_EQ(out, "untouched");
  // A high surrogate followed by a non-surrogate, and a low surrogate with no high one before it,
  // are each replaced on their own.
  EXPECT_EQ(base::Utf16ToUtf8(u"a\xD800" u"b\xDC00"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_TRUE(base::Utf16ToUtf8Strict(u"中\U0001F600", &out));
  EXPECT_EQ(out, "\xE4\xB8\xAD\xF0\x9F\x98\x80");
}

TEST(AnsiCodePage, IsGbkAndMarksWhatItCannotHold) {
  EXPECT_EQ(base::Utf16ToAnsi(u"中文a"), "\xD6\xD0\xCE\xC4" "a");
  EXPECT_EQ(base::AnsiToUtf16("\xD6\xD0\xCE\xC4" "a"), u"中文a");
  bool lost = false;
  EXPECT_EQ(base::Utf16ToAnsi(u"a\u0E01b", &lost), "a?b");  // Thai is not in 936
  EXPECT_TRUE(lost);
  lost = false;
  // Only the lone surrogate becomes '?'; the 'z' after it is still converted.
  EXPECT_EQ(base::Utf16ToAnsi(u"a\xD800z", &lost), "a?z");  // a lone surrogate takes only itself
  EXPECT_TRUE(lost);
  lost = false;
  base::Utf16ToAnsi(u"图库", &lost);
  EXPECT_FALSE(lost);
  lost = false;
  EXPECT_EQ(base::EncodeCodePage(65001, u"中", &lost), "\xE4\xB8\xAD");
  EXPECT_FALSE(lost);
  EXPECT_TRUE(base::IsCodePageSupported(65001));
  EXPECT_EQ(base::DecodeCodePage(65001, "\xE4\xB8\xAD"), u"中");
}

TEST(AsciiCase, FoldsLettersOnly) {
  // Letters outside ASCII, such as "Ä", keep their case.
  EXPECT_EQ(base::AsciiLowerCopy(u"DWG Ä 中 Z"), u"dwg Ä 中 z");
  EXPECT_EQ(base::AsciiLowerCopy(std::string_view("AbC")), "abc");
  EXPECT_TRUE(base::EqualsIgnoringAsciiCase(u"Plan.DWG", u"plan.dwg"));
  EXPECT_FALSE(base::EqualsIgnoringAsciiCase(u"plan", u"plans"));
  // "门", "窗" and "-" are one unit each, so "Door" starts at unit 3.
  EXPECT_EQ(base::FindIgnoringAsciiCase(u"门窗-Door.dwg", u"DOOR"), 3u);
  EXPECT_EQ(base::FindIgnoringAsciiCase(u"abc", u"abcd"), std::u16string_view::npos);
  EXPECT_EQ(base::FindIgnoringAsciiCase(u"abc", u""), 0u);
}

}  // namespace
