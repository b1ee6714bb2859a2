/*
 * Checks the portable control rules against fixed cases: cutting a tab label at "..", refusing
 * progress positions outside the range, bar width, and the scroll overlay's pieces.
 */
#include "gallery/controls/control_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace dx {
namespace {

// Only the first ".." counts, and only when it starts after index 0. "A...B" cuts at the first two
// dots and keeps ".B", "A..B..C" keeps "B..C", and "..B" stays whole.
TEST(ControlRules, SubclassButtonLabel) {
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"A..B", u"B"},   {u"门窗..推拉门", u"推拉门"},
      {u"..B", u"..B"},  // at the start: kept
      {u"A...B", u".B"}, {u"AB", u"AB"},
      {u"A..", u""},     {u"", u""},
      {u"A.B", u"A.B"},  {u"A..B..C", u"B..C"},
  };
  for (const auto& [text, label] : cases) {
    EXPECT_EQ(SubclassButtonLabel(text), label) << std::string(text.begin(), text.end());
  }
}

// Both ends of the range are accepted. A refused value leaves the earlier position, 40, in place.
TEST(ControlRules, ProgressPositionOutsideTheRangeIsRefused) {
  CProgressModel model;
  model.SetRange(0, 100);
  EXPECT_EQ(model.SetPos(40), 0);
  EXPECT_EQ(model.SetPos(101), -1);
  EXPECT_EQ(model.Pos(), 40);
  EXPECT_EQ(model.SetPos(-1), -1);
  EXPECT_EQ(model.Pos(), 40);
  EXPECT_EQ(model.SetPos(100), 0);
  model.SetRange(10, 20);
  EXPECT_EQ(model.SetPos(5), -1);
  EXPECT_EQ(model.SetPos(10), 0);
}

// 50 * 102 / 100 gives 51; 33 * 102 / 100 is 33.66, cut to 33. A zero maximum yields 0 instead of
// a division.
TEST(ControlRules, ProgressBarWidth) {
  CProgressModel model;
  model.SetRange(0, 100);
  model.SetPos(50);
  EXPECT_EQ(model.BarWidth(102), 51);
  model.SetPos(33);
  EXPECT_EQ(model.BarWidth(102), 33);  // truncated
  model.SetRange(0, 0);
  EXPECT_EQ(model.BarWidth(102), 0);
}

TEST(ControlRules, ScrollOverlayPieces) {
  // A 343 high bar with 17-pixel arrows; thumb from 17 to 60.
  const OverlayPieces tall = ScrollOverlayPieces(17, 343, 17, 17, 60);
  ASSERT_EQ(tall.count, 7);
  // Each cap is 6 high (337 = 343 - 6) and the track fills the 331 between them. The thumb pieces
  // span 0 to 77, that is 17 - 17 to 60 + 17, with the 6-high grip at 35.
  const OverlayPiece expected[] = {
      {129, 0, 0, 17, 6},  {130, 0, 337, 17, 6}, {135, 0, 6, 17, 331}, {134, 0, 0, 17, 3},
      {132, 0, 3, 17, 71}, {131, 0, 74, 17, 3},  {133, 0, 35, 17, 6},
  };
  for (int i = 0; i < 7; ++i) EXPECT_EQ(tall.pieces[size_t(i)], expected[i]) << i;
  // The thumb spans from t - w to u + w.
  EXPECT_EQ(tall.pieces[4].y + tall.pieces[4].height, tall.pieces[5].y);

  // A height of 45 is not above 45, so only caps and track. A 4-high bar keeps its bottom cap at y
  // 0.
  const OverlayPieces low = ScrollOverlayPieces(17, 45, 17, 17, 20);
  EXPECT_EQ(low.count, 3);
  const OverlayPieces tiny = ScrollOverlayPieces(17, 4, 17, 0, 0);
  EXPECT_EQ(tiny.count, 3);
  EXPECT_EQ(tiny.pieces[1].y, 0);
  EXPECT_EQ(ScrollOverlayPieces(17, 46, 17, 17, 20).count, 7);
}

}  // namespace
}  // namespace dx
