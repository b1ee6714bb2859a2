/*
 * Pins the renewal window's pixel layout at several scales, where the forced-update button sits,
 * and how update notes split into lines and where each line is placed.
 */
#include "update/core/renewal_layout.h"

#include <gtest/gtest.h>

namespace update {
namespace {

TEST(RenewalLayout, ScalesAndTruncates) {
  RenewalLayout one = ComputeRenewalLayout(1.0, false);
  EXPECT_EQ(one.windowWidth, 560);
  EXPECT_EQ(one.windowHeight, 420);
  EXPECT_EQ(one.updateNow, (PixelRect{121, 274, 150, 40}));
  EXPECT_EQ(one.notNow, (PixelRect{291, 274, 150, 40}));
  EXPECT_EQ(one.manualDownload, (PixelRect{490, 373, 60, 13}));
  EXPECT_EQ(one.customerService, (PixelRect{490, 391, 60, 13}));
  EXPECT_EQ(one.progress, (PixelRect{28, 272, 506, 15}));

  // Each value is the scale 1.0 value times the scale, cut toward zero: 121 × 1.5 = 181.5 gives
  // 181, and 13 × 1.5 = 19.5 gives 19.
  RenewalLayout big = ComputeRenewalLayout(1.5, false);
  EXPECT_EQ(big.windowWidth, 840);
  EXPECT_EQ(big.windowHeight, 630);
  EXPECT_EQ(big.updateNow, (PixelRect{181, 411, 225, 60}));
  EXPECT_EQ(big.manualDownload, (PixelRect{735, 559, 90, 19}));
  EXPECT_EQ(ComputeRenewalLayout(1.25, false).progress, (PixelRect{35, 340, 632, 18}));
}

TEST(RenewalLayout, ForcedUpdateNowIsCentredAtUnscaledSize) {
  EXPECT_EQ(ComputeRenewalLayout(1.0, true).updateNow, (PixelRect{205, 274, 150, 40}));
  // Only the position scales here: 205 × 1.5 = 307.5 gives 307, while the size stays 150 by 40.
  EXPECT_EQ(ComputeRenewalLayout(1.5, true).updateNow, (PixelRect{307, 411, 150, 40}));
}

TEST(RenewalLayout, NotesSplitAtEachSeparator) {
  struct Case {
    std::u16string_view notes;
    std::vector<std::u16string> lines;
  } cases[] = {
      {u"a$$b$$", {u"a", u"b", u""}}, {u"a$$b", {u"a", u"b"}},   {u"", {u""}},
      {u"$$$$", {u"", u"", u""}},     {u"a$$$b", {u"a", u"$b"}}, {u"one line", {u"one line"}},
  };
  // Separators are taken left to right, so "a$$$b" leaves "$b" on the second line; a trailing
  // separator adds an empty last line.
  for (const Case& c : cases) EXPECT_EQ(SplitNotes(c.notes), c.lines);
  EXPECT_EQ(NoteLineTop(0, 1.0), 138);
  EXPECT_EQ(NoteLineTop(1, 1.0), 158);
  EXPECT_EQ(NoteLineTop(2, 1.5), 267);
}

}  // namespace
}  // namespace update
