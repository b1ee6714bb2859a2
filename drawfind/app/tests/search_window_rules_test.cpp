// The window's portable rules: result texts, directory rows, layout.
#include <gtest/gtest.h>

#include "drawfind/app/result_text.h"
#include "drawfind/app/row_info_vect.h"
#include "drawfind/app/search_layout.h"

namespace {

// Units step at each power of 1024 with two decimals above bytes. GB is the top unit, so 5 << 40
// bytes shows as 5120.00 GB.
TEST(ResultText, SizeUnitsSwitchAtTheirBoundaries) {
  struct Case {
    uint64_t bytes;
    const char16_t* text;
  } cases[] = {
      {0, u"0 B"},
      {1023, u"1023 B"},
      {1024, u"1.00 KB"},
      {1048575, u"1024.00 KB"},
      {1048576, u"1.00 MB"},
      {1073741823, u"1024.00 MB"},
      {1073741824, u"1.00 GB"},
      {5ull << 40, u"5120.00 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFileSize(c.bytes), c.text) << c.bytes;
}

TEST(ResultText, TimeIsWrittenInChineseWithTwoDigitFields) {
  // Each field below four digits is padded to two, as 3 → 03 and 5 → 05.
  EXPECT_EQ(FormatResultTime({2026, 3, 7, 9, 5}), u"2026年03月07日 09时05分");
  EXPECT_EQ(FormatResultTime({1999, 12, 31, 23, 59}), u"1999年12月31日 23时59分");
}

// Puts the volume slot in the top 5 bits, matching VolumeSlotOf; for example Key(3, 100) >> 27 =
// 3.
constexpr uint32_t Key(uint32_t volume, uint32_t record) {
  return volume << 27 | record;
}

TEST(RowInfoVect, CheckingIsExclusivePerVolume) {
  CRowInfoVect rows;
  rows.AddVolumeRow(Key(2, 5));  // C:
  rows.AddVolumeRow(Key(3, 5));  // D:
  EXPECT_TRUE(rows.CoversEverything());

  // Adding a folder on volume 3 unchecks row 1, that volume's row, while row 0 stays checked.
  ASSERT_TRUE(rows.AddDirectoryRow(Key(3, 100)));  // a folder on D: takes D: over
  EXPECT_TRUE(rows[0].checked);
  EXPECT_FALSE(rows[1].checked);
  EXPECT_TRUE(rows[2].checked);
  EXPECT_FALSE(rows.CoversEverything());
  EXPECT_FALSE(rows.AddDirectoryRow(Key(3, 100))) << "a key appears once";

  ASSERT_TRUE(rows.AddDirectoryRow(Key(3, 200)));
  // Rechecking volume 3's row unchecks both folder rows on it.
  EXPECT_TRUE(rows.SetChecked(1, true));  // D: back: both folders of D: go off
  EXPECT_FALSE(rows[2].checked);
  EXPECT_FALSE(rows[3].checked);
  EXPECT_FALSE(rows.SetChecked(1, true)) << "no change, no effect";

  // Checking a folder row unchecks its volume row again.
  EXPECT_TRUE(rows.SetChecked(3, true));
  EXPECT_FALSE(rows[1].checked);
  // CheckAllVolumes checks every volume row and, through exclusivity, unchecks row 3.
  rows.CheckAllVolumes();
  EXPECT_TRUE(rows[1].checked);
  EXPECT_FALSE(rows[3].checked);
  EXPECT_TRUE(rows.CoversEverything());
}

TEST(RowInfoVect, VolumeRowsCannotBeRemovedAndCapacityGrowsByTen) {
  CRowInfoVect rows;
  // A new vector starts with room for 50 rows. One volume row and 49 folders fill it, and the 51st
  // row grows it to 60.
  EXPECT_EQ(rows.Capacity(), 50u);
  rows.AddVolumeRow(Key(2, 5));
  for (uint32_t record = 100; record < 149; ++record) rows.AddDirectoryRow(Key(2, record));
  EXPECT_EQ(rows.Count(), 50u);
  rows.AddDirectoryRow(Key(2, 149));
  EXPECT_EQ(rows.Capacity(), 60u);

  // Row 0 is a volume row, so it cannot be removed.
  EXPECT_FALSE(rows.RemoveDirectoryRow(0));
  EXPECT_TRUE(rows.RemoveDirectoryRow(1));
  // Removing row 1 (record 100) shifts record 101 up into row 1.
  EXPECT_EQ(rows[1].recordKey, Key(2, 101));
  rows.RemoveAllDirectoryRows();
  EXPECT_EQ(rows.Count(), 1u);
  // A volume row without subfolders no longer covers everything.
  rows.SetIncludeSubfolders(0, false);
  EXPECT_FALSE(rows.CoversEverything());
}

TEST(SearchLayout, SearchRowFollowsThePanelState) {
  const int width = 1000, label = 60, statusTop = 700;
  // 0.7 × (1000 − 120) = 616, the name width used in every case below.
  const int nameWidth = static_cast<int>(0.7 * (width - 2 * label));  // 616
  struct Case {
    CPanelState panel;
    int top;
  } cases[] = {
      {CPanelState::kNone, 2}, {CPanelState::kDirectory, 170}, {CPanelState::kFilter, 145}};
  for (const Case& c : cases) {
    CSearchLayout layout = ComputeSearchLayout(width, label, statusTop, c.panel);
    EXPECT_EQ(layout.nameLabel, (CLayoutRect{3, c.top + 3, label, 16}));
    EXPECT_EQ(layout.nameBox, (CLayoutRect{3 + label, c.top, nameWidth, 20}));
    EXPECT_EQ(layout.searchButton, (CLayoutRect{3 + label + nameWidth, c.top, label, 20}));
    EXPECT_EQ(layout.typeGroup, (CLayoutRect{3 + 2 * label + nameWidth, c.top,
                                             width - (3 + 2 * label + nameWidth), 19}));
    EXPECT_EQ(layout.resultList, (CLayoutRect{0, c.top + 22, width, statusTop - c.top - 22}));
  }
  CSearchLayout directory = ComputeSearchLayout(width, label, statusTop, CPanelState::kDirectory);
  EXPECT_EQ(directory.directoryList.y, 3);
  // The list ends 25 pixels short of the right edge.
  EXPECT_EQ(directory.directoryList.x + directory.directoryList.width, width - 25);
  // (1000 − 300) / 2 − 100 = 250.
  EXPECT_EQ(FilterPanelShift(1000, 100, 300), 250);
}

}  // namespace
