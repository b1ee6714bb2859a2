// Rows of the online result list: hit areas, texts and the download bar.
#include "gallery/views/search_row_rules.h"

#include <gtest/gtest.h>

namespace dx {
namespace {

// At scale 1.5 the left edges 444 and 514 become 666 and 771, and the double-click area ends at
// 630, so 629 is inside and 630 is outside. At scale 1 the right edges 504, 574 and 420 are
// already outside, and y 16 lies above the buttons.
TEST(SearchRowRules, ButtonsAndDoubleClickAreaScaleWithTheDisplay) {
  const struct {
    int x, y;
    float scale;
    int button;
    bool doubleClick;
  } cases[] = {
      {444, 17, 1.0f, 1, false}, {503, 40, 1.0f, 1, false}, {504, 20, 1.0f, 0, false},
      {514, 17, 1.0f, 2, false}, {573, 40, 1.0f, 2, false}, {574, 20, 1.0f, 0, false},
      {480, 16, 1.0f, 0, false}, {0, 0, 1.0f, 0, true},     {419, 59, 1.0f, 0, true},
      {420, 30, 1.0f, 0, false}, {666, 25, 1.5f, 1, false}, {771, 25, 1.5f, 2, false},
      {629, 59, 1.5f, 0, true},  {630, 30, 1.5f, 0, false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(RowButtonAt(test.x, test.y, test.scale), test.button) << test.x << "," << test.y;
    EXPECT_EQ(InDoubleClickArea(test.x, test.y, test.scale), test.doubleClick)
        << test.x << "," << test.y;
  }
}

// Only one ".dwg" is removed, in any letter case. Only the first ".." of each place part is split
// off.
TEST(SearchRowRules, NameAndPlace) {
  EXPECT_EQ(RowName(u"门1.DWG"), u"门1");
  EXPECT_EQ(RowName(u"a.dwg.dwg"), u"a.dwg");
  EXPECT_EQ(RowName(u"dwg"), u"dwg");
  EXPECT_EQ(RowPlace(u"01..门窗", u"门"), u"门窗>门");
  EXPECT_EQ(RowPlace(u"家具", u"2..椅..子"), u"家具>椅..子");
}

TEST(SearchRowRules, ButtonsByStateAndTheBarFill) {
  const struct {
    int32_t state;
    bool first, second;
    std::u16string secondText;
  } states[] = {{0, true, true, u"使用"},   {1, false, true, u"使用"}, {2, false, false, u"使用"},
                {3, false, false, u"使用"}, {4, true, true, u"使用"},  {5, false, true, u"下载"}};
  for (const auto& row : states) {
    EXPECT_EQ(ShowsFirstButton(row.state), row.first) << row.state;
    EXPECT_EQ(ShowsSecondButton(row.state), row.second) << row.state;
    EXPECT_EQ(SecondButtonText(row.state), row.secondText) << row.state;
  }
  // 0% gives the minimum of 8 and 50% of 130 gives 65. 250% is capped at the bar, and a bar
  // narrower than the minimum is filled to its own width.
  EXPECT_EQ(ProgressFillWidth(130, 0, 8), 8);
  EXPECT_EQ(ProgressFillWidth(130, 50, 8), 65);
  EXPECT_EQ(ProgressFillWidth(130, 250, 8), 130);
  EXPECT_EQ(ProgressFillWidth(5, 10, 8), 5);
}

}  // namespace
}  // namespace dx
