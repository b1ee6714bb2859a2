#include "gallery/views/label_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace dx {
namespace {

std::string Narrow(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

TEST(LabelRules, LabelFromPath) {
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"C:\\lib\\门窗\\door.dwg", u"door"},
      {u"C:\\lib\\a.b\\door", u"door"},  // the dot belongs to a folder
      {u"C:\\lib\\door.v2.dwg", u"door.v2"},
      {u"door.dwg", u"door.dwg"},  // no backslash: used whole
      {u"C:\\lib\\.dwg", u""},
      {u"C:\\lib\\", u""},
      {u"", u""},
  };
  for (const auto& [path, label] : cases) EXPECT_EQ(LabelFromPath(path), label) << Narrow(path);
}

TEST(LabelRules, EstimatedWidthCountsDoubleAndSingleByteCharacters) {
  // "画" 18 wide, "D" 10 wide. Ideographs take two ANSI bytes, Latin letters one.
  EXPECT_EQ(EstimateWidthFromCounts(4, 8, 10, 18), 72);  // four ideographs
  EXPECT_EQ(EstimateWidthFromCounts(4, 4, 10, 18), 40);  // four Latin letters
  EXPECT_EQ(EstimateWidthFromCounts(3, 4, 10, 18), 38);  // "门D1"
  EXPECT_EQ(EstimateWidthFromCounts(0, 0, 10, 18), 0);
}

// Every character 10 pixels wide, except 'W' which is 12.
int TenPerCharacter(std::u16string_view text) {
  int width = 0;
  for (char16_t c : text) width += c == u'W' ? 12 : 10;
  return width;
}

TEST(LabelRules, FitLabelAtScaleOne) {
  struct Case {
    std::u16string_view name;
    std::u16string_view label;
  };
  const Case cases[] = {
      {u"ABCDEFGHIJKLM", u"ABCDEFGHIJKLM"},    // 130: fits
      {u"ABCDEFGHIJKLMN", u"ABCDEFGHIJK..."},  // 140: prefix of 13 (130 > 127) less two
      {u"", u""},
      {u"WWWWWWWWWWW", u"WWWWWWWWWWW"},    // exactly 132: shown whole
      {u"WWWWWWWWWWWA", u"WWWWWWWWW..."},  // 142: 11 W = 132 > 127, keep 9
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitLabel(c.name, 1.0f, TenPerCharacter), c.label) << Narrow(c.name);
  }
}

TEST(LabelRules, FitLabelFollowsTheScale) {
  // At 1.5 the limit is 198 and the cut 190.5.
  EXPECT_EQ(FitLabel(u"ABCDEFGHIJKLMNOPQRS", 1.5f, TenPerCharacter), u"ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(FitLabel(u"ABCDEFGHIJKLMNOPQRST", 1.5f, TenPerCharacter), u"ABCDEFGHIJKLMNOPQR...");
}

TEST(LabelRules, FitLabelWithHugeCharacters) {
  // A single character wider than the cell: nothing of it is kept.
  auto wide = [](std::u16string_view text) { return int(text.size()) * 200; };
  EXPECT_EQ(FitLabel(u"AB", 1.0f, wide), u"...");
}

}  // namespace
}  // namespace dx
