// The library selector's Show.xml and the places of its cards.
#include "gallery/dialogs/sel_class_rules.h"

#include <gtest/gtest.h>

#include "gallery/model/tests/test_folders.h"

namespace dx {
namespace {

using gallery::testing::CTempFolder;
using gallery::testing::ReadFile;
using gallery::testing::WriteFile;

// Among the items are an empty name, a repeat, "..", a name with a backslash and "CON". The
// expected result shows each of these refused, and "9" is dropped because eight names are already
// taken.
TEST(ShowListTest, ReadsSafeDistinctNamesAtMostEight) {
  CTempFolder folder;
  const std::u16string path = folder.Path() + u"\\Blocara\\Show.xml";
  WriteFile(path,
            "<root><item>门窗</item><item></item><item>门窗</item><item>..</item>"
            "<item>a\\b</item><item>CON</item><item>2</item><item>3</item><item>4</item>"
            "<item>5</item><item>6</item><item>7</item><item>8</item><item>9</item></root>");
  EXPECT_EQ(ReadShowList(path), (std::vector<std::u16string>{u"门窗", u"2", u"3", u"4", u"5",
                                                             u"6", u"7", u"8"}));
  EXPECT_TRUE(ReadShowList(folder.Path() + u"\\missing.xml").empty());
  // An unclosed root makes the file not well-formed, and the read returns nothing rather than the
  // items it could parse.
  WriteFile(path, "<root><item>a</item>");
  EXPECT_TRUE(ReadShowList(path).empty());
}

// The Blocara subfolder does not exist in the new temporary folder, so the first write also tests
// folder creation.
TEST(ShowListTest, WritesANewFileInItsMissingFolderAndReadsItBack) {
  CTempFolder folder;
  const std::u16string path = folder.Path() + u"\\Blocara\\Show.xml";
  ASSERT_TRUE(WriteShowList(path, {u"门窗", u"A&B"}));
  // The expected bytes show a CRLF after each element and the ampersand escaped, and reading back
  // turns it into a plain "&".
  EXPECT_EQ(ReadFile(path), "<root>\r\n<item>门窗</item>\r\n<item>A&amp;B</item>\r\n</root>\r\n");
  EXPECT_EQ(ReadShowList(path), (std::vector<std::u16string>{u"门窗", u"A&B"}));
  // An empty list still writes a root element, and reading that root gives an empty list.
  ASSERT_TRUE(WriteShowList(path, {}));
  EXPECT_TRUE(ReadShowList(path).empty());
}

// Four chosen plus the two fixed entries make six cards, which is one row. Five make seven, so the
// more-section and catalogue move down 60 units. The height stays 590 because three catalogue
// cards fit.
TEST(SelectorLayoutTest, FiveLibrariesTakeASecondRowAndMoveEverythingBelowBy60) {
  const CSelectorLayout four(4, 3);
  EXPECT_FALSE(four.SecondRow());
  EXPECT_EQ(four.MoreSectionTop(), 224);
  EXPECT_EQ(four.CatalogueCard(0).y, 274);
  const CSelectorLayout five(5, 3);
  EXPECT_TRUE(five.SecondRow());
  EXPECT_EQ(five.MoreSectionTop(), 284);
  EXPECT_EQ(five.CatalogueCard(0).y, 334);
  EXPECT_EQ(five.DialogHeight(), 590);
  EXPECT_EQ(five.DoneButtonTop(), 523);
}

TEST(SelectorLayoutTest, CardsGoInRowsOfSix) {
  const struct {
    size_t k;
    int x, y;
  } libraries[] = {{0, 31, 146}, {5, 806, 146}, {6, 31, 218}, {9, 496, 218}};
  for (const auto& card : libraries) {
    const CardPlace place = CSelectorLayout::LibraryCard(card.k);
    EXPECT_EQ(place.x, card.x) << card.k;
    EXPECT_EQ(place.y, card.y) << card.k;
    EXPECT_EQ(place.width, 152);
    EXPECT_EQ(place.height, 67);
  }
  // Card 7 lies in row 1, column 1, so x is 31+155 = 186 and y is 274+72 = 346, with no second
  // library row.
  const CardPlace seventh = CSelectorLayout(0, 7).CatalogueCard(7);
  EXPECT_EQ(seventh.x, 186);
  EXPECT_EQ(seventh.y, 346);
  EXPECT_EQ(seventh.width, 145);
  EXPECT_EQ(seventh.height, 60);
}

// Three catalogue rows fit under one library row and two fit under two. For example, 0 chosen with
// 19 cards makes 4 rows and 60 extra; 6 chosen with 25 cards makes 5 rows and 180 extra.
TEST(SelectorLayoutTest, TheDialogGrowsBy60ForEachCatalogueRowBeyondThoseItHolds) {
  const struct {
    size_t chosen, cards;
    int extra;
  } cases[] = {
      {0, 0, 0},    {0, 18, 0},    {0, 19, 60}, {0, 30, 120},  // one library row: 3 rows fit
      {6, 12, 0},   {6, 13, 60},   {6, 25, 180},                // two library rows: 2 fit
  };
  for (const auto& test : cases) {
    const CSelectorLayout layout(test.chosen, test.cards);
    EXPECT_EQ(layout.ExtraHeight(), test.extra) << test.chosen << " " << test.cards;
    EXPECT_EQ(layout.DialogHeight(), 590 + test.extra);
    EXPECT_EQ(layout.DoneButtonTop(), 523 + test.extra);
  }
}

}  // namespace
}  // namespace dx
