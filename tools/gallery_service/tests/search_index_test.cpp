/*
 * Checks that a formatted search index parses back to the same signature and blocks, that damaged
 * text is refused as a whole, and how MatchBlocks picks blocks for a search text.
 */
#include "tools/gallery_service/search_index.h"

#include <gtest/gtest.h>

namespace galleryservice {
namespace {

TEST(SearchIndexTest, StoredIndexReadsBackAndDamagedOnesAreRefused) {
  // Each block is library, category, file name and size; the signature is stored as given.
  SearchIndex index{"建筑/2/5039;", {{u"建筑", u"门窗", u"单开门.dwg", 23256}, {u"A", u"b c", u"d.dwg", 0}}};
  std::string text = FormatSearchIndex(index);
  SearchIndex read;
  ASSERT_TRUE(ParseSearchIndex(text, &read));
  EXPECT_EQ(read.signature, index.signature);
  ASSERT_EQ(read.blocks.size(), 2u);
  EXPECT_EQ(read.blocks[0].file, u"单开门.dwg");
  EXPECT_EQ(read.blocks[0].size, 23256u);

  // Refused: empty text, another format number, a missing packages line, an empty line, a wrong
  // field count, a parent reference as a name, a negative size and bytes that are not UTF-8.
  for (std::string damaged : {
           std::string(),
           std::string("gallery search index 2\npackages x\n"),
           std::string("gallery search index 1\n"),
           text + "A\tb\td.dwg\n\n",            // an empty line
           text + "A\tb\td.dwg\n",              // three fields
           text + "A\tb\td.dwg\t1\t2\n",        // five
           text + "A\t..\td.dwg\t1\n",          // a name no file can have
           text + "A\tb\td.dwg\t-1\n",
           text + "A\tb\t\xff.dwg\t1\n",        // not UTF-8
       }) {
    EXPECT_FALSE(ParseSearchIndex(damaged, &read)) << damaged;
  }
}

TEST(SearchIndexTest, BlockNamesMatchWithoutAsciiCase) {
  const SearchIndex index{"", {{u"建筑", u"门窗", u"单开门.dwg", 1},
                               {u"建筑", u"门窗", u"Door-A.DWG", 1},
                               {u"Mech", u"门", u"door stop.dwg", 1},
                               {u"Mech", u"Bolts", u"ÄBOLT.dwg", 1}}};
  struct Case {
    std::u16string text;
    std::vector<std::u16string> excepts;
    std::vector<std::u16string> files;
  };
  // Only file names are matched: "门" finds 单开门.dwg but not the block in category 门, "dwg" finds
  // nothing, and an empty text finds nothing; excepts drops whole libraries (建筑), and results come
  // in index order.
  const Case cases[] = {
      {u"DOOR", {}, {u"Door-A.DWG", u"door stop.dwg"}},
      {u"门", {}, {u"单开门.dwg"}},                    // categories are not searched
      {u"door", {u"建筑"}, {u"door stop.dwg"}},
      {u"äbolt", {}, {}},                             // only ASCII letters fold
      {u"ÄBOLT", {}, {u"ÄBOLT.dwg"}},
      {u"dwg", {}, {}},
      {u"", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> files;
    for (const IndexedBlock* block : MatchBlocks(index, c.text, c.excepts, 10)) files.push_back(block->file);
    EXPECT_EQ(files, c.files);
  }
  // The last argument caps the result: "o" occurs in three names but only two come back.
  EXPECT_EQ(MatchBlocks(index, u"o", {}, 2).size(), 2u);
}

}  // namespace
}  // namespace galleryservice
