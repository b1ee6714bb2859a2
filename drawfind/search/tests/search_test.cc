/*
 * Checks which folders and files CSearch lists for each query, extension list, switch and
 * directory filter, over a small one-volume database. The fixture adds scanned records, links and
 * sorts them, marks the database ready and sets a single directory row for the root. Tests turn
 * each result back into a full path, folders ending in a backslash. Run forces the search; calls
 * passing false test whether an unchanged query is skipped.
 */
#include "drawfind/search/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawfind/database/packed_name.h"
#include "drawfind/volume/ntfs_control.h"

namespace drawfind {
namespace {

// Keeps only the last status text and item count the search reported, and whether it asked to
// focus the name box.
class RecordingView : public CSearchView {
 public:
  void ShowStatus(const std::u16string& text) override { status = text; }
  void SetItemCount(size_t count) override { itemCount = count; }
  void FocusNameBox() override { focused = true; }
  std::u16string status;
  size_t itemCount = 0;
  bool focused = false;
};

// D: with folders Work (0x20), Work\Plans (0x21), Docs (0x22) and files in them.
class SearchTest : public ::testing::Test {
 protected:
  // Records are added, then linked and sorted, before ready is set; a search refuses to run while
  // ready is false. The one root row, with subfolders, puts every record in scope.
  SearchTest() : database_(&ui_), search_(&database_, &view_) {
    database_.exts().BuildFromScratch();
    database_.AddVolumeRoot(3);
    Dir(0x20, 5, u"Work");
    Dir(0x21, 0x20, u"Plans");
    Dir(0x22, 5, u"Docs");
    Dir(0x23, 0x22, u"plan archive");
    File(0x30, 0x21, u"plan.dwg");
    File(0x31, 0x21, u"Plan-B.DXF");
    File(0x32, 0x20, u"plans.dwg");
    File(0x33, 0x22, u"report.doc");
    File(0x34, 0x22, u"abx.txt");
    File(0x35, 0x22, u"aQx");
    File(0x36, 0x22, u"abxd");
    File(0x37, 0x20, u"图纸.dwg");
    File(0x38, 0x23, u"old plan.dwg");
    File(0x39, 5, u"abba");
    File(0x3A, 5, u"abax");
    database_.Link();
    database_.Sort();
    database_.ready = true;
    search_.SetDirectoryRows({{true, MakeKey(3, 5), true}}, 1);
  }
  void Dir(uint32_t n, uint32_t parent, const std::u16string& name) {
    database_.AddScannedRecord(3, n, parent, kFileAttributeDirectory, name.data(), name.size());
  }
  void File(uint32_t n, uint32_t parent, const std::u16string& name) {
    database_.AddScannedRecord(3, n, parent, kFileAttributeArchive, name.data(), name.size());
  }
  // A folder's own path, or a file's parent path plus its name; the expected lists show Plan-B.DXF
  // as Plan-B.dxf.
  std::vector<std::u16string> Results() {
    std::vector<std::u16string> out;
    for (size_t r = 0; r < search_.ResultCount(); ++r) {
      bool folder;
      uint8_t* record = search_.ResultAt(r, &folder);
      out.push_back(folder ? database_.FolderPath(record)
                           : database_.FolderPath(database_.FileParent(record)) +
                                 database_.FileName(record));
    }
    return out;
  }
  std::vector<std::u16string> Run(const std::u16string& name, const std::u16string& exts = u"") {
    search_.Search(name, exts, true);
    return Results();
  }
  using Paths = std::vector<std::u16string>;
  CSilentInterface ui_;
  CDatabase database_;
  RecordingView view_;
  CSearch search_;
};

// With no extension, plan lists six entries, the two matching folders before the four files. a?x
// takes abx.txt and aQx but not abxd or abax, so a term with a question mark is not found inside a
// name the way plan is found in old plan.dwg. Space-separated terms must all match, so plans plan
// leaves only Plans and plans.dwg.
TEST_F(SearchTest, DriverCases) {
  struct Case {
    std::u16string name, extensions;
    Paths expected;
  } cases[] = {
      {u"*.doc", u"", {u"D:\\Docs\\report.doc"}},
      {u".dwg",
       u"",
       {u"D:\\Docs\\plan archive\\old plan.dwg", u"D:\\Work\\Plans\\plan.dwg",
        u"D:\\Work\\plans.dwg", u"D:\\Work\\图纸.dwg"}},
      {u"plan",
       u"dwg dxf",
       {u"D:\\Docs\\plan archive\\old plan.dwg", u"D:\\Work\\Plans\\plan.dwg",
        u"D:\\Work\\Plans\\Plan-B.dxf", u"D:\\Work\\plans.dwg"}},
      {u"plan", u"xyz", {}},
      {u"plans", u"dwg xyz", {u"D:\\Work\\plans.dwg"}},
      {u"plan",
       u"",
       {u"D:\\Docs\\plan archive\\", u"D:\\Work\\Plans\\", u"D:\\Docs\\plan archive\\old plan.dwg",
        u"D:\\Work\\Plans\\plan.dwg", u"D:\\Work\\Plans\\Plan-B.dxf", u"D:\\Work\\plans.dwg"}},
      {u"a?x", u"", {u"D:\\Docs\\abx.txt", u"D:\\Docs\\aQx"}},
      {u"*ab*ba*", u"", {u"D:\\abba"}},
      {u"a?? b??", u"", {}},
      {u"图", u"", {u"D:\\Work\\图纸.dwg"}},
      {u"plans plan", u"", {u"D:\\Work\\Plans\\", u"D:\\Work\\plans.dwg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(Run(c.name, c.extensions), c.expected);
    // The count appears as decimal text before " 个结果!", zero included, and the view's item count
    // matches it.
    EXPECT_EQ(view_.status, DecimalText(c.expected.size()) + u" 个结果!");
    EXPECT_EQ(view_.itemCount, c.expected.size());
  }
}

TEST_F(SearchTest, HintTrailingDotAndSkippedRepeats) {
  Run(u"plan");
  EXPECT_EQ(search_.ResultCount(), 6u);
  // A name ending with a dot starts no search: the results stay.
  EXPECT_FALSE(search_.Search(u"plan.", u"", true));
  EXPECT_EQ(search_.ResultCount(), 6u);
  // An unforced empty query clears the results, shows kSearchHint and focuses the name box.
  search_.Search(u"", u"", false);
  EXPECT_EQ(view_.status, kSearchHint);
  EXPECT_TRUE(view_.focused);
  EXPECT_EQ(search_.ResultCount(), 0u);
  // The same query again, not forced, leaves the results alone.
  search_.Search(u"abba", u"", false);
  // With the file results emptied by hand, the repeated unforced abba stays at zero, proving it
  // was skipped; the forced one finds abba again.
  search_.fileResults().Reset();
  search_.Search(u"abba", u"", false);
  EXPECT_EQ(search_.ResultCount(), 0u);
  search_.Search(u"abba", u"", true);
  EXPECT_EQ(search_.ResultCount(), 1u);
}

// Matching case keeps only names with a capital P: the Plans folder and Plan-B.dxf.
TEST_F(SearchTest, MatchCaseAndSwitches) {
  search_.matchCase = true;
  EXPECT_EQ(Run(u"Plan"), (Paths{u"D:\\Work\\Plans\\", u"D:\\Work\\Plans\\Plan-B.dxf"}));
  search_.matchCase = false;
  search_.searchFolders = false;
  EXPECT_EQ(Run(u"plans"), (Paths{u"D:\\Work\\plans.dwg"}));
  search_.searchFolders = true;
  search_.searchFiles = false;
  EXPECT_EQ(Run(u"plans"), (Paths{u"D:\\Work\\Plans\\"}));
}

// More ASCII terms than the automaton holds are still matched, in ASCII names too.
TEST_F(SearchTest, MorePlainTermsThanTheAutomatonHolds) {
  // 64 two-character terms, a0 to h7, each followed by a space, and one name holding all of them
  // run together.
  std::u16string query, all;
  for (char16_t x : std::u16string(u"abcdefgh")) {
    for (char16_t y : std::u16string(u"01234567")) {
      query += std::u16string{x, y, u' '};
      all += std::u16string{x, y};
    }
  }
  ASSERT_GT(64u, CAsciiAutomaton::kMaxTerms);
  // Two folders in the root, inserted as the journal adds them: one lacks the term a0.
  uint32_t root = database_.map().Find(MakeKey(3, 5))->value;
  for (const std::u16string& name : {all, all.substr(2)}) {
    std::string packed = EncodeName(name);
    uint8_t* folder = database_.folderPool().Allocate(FolderRecord::Size(packed.size()));
    FolderRecord::Write(folder, MakeKey(3, 0x40), root,
                        reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), false);
    ASSERT_TRUE(database_.folders().Insert(folder));
  }
  EXPECT_EQ(Run(query), Paths{u"D:\\" + all + u"\\"});
}

// Each row holds a flag, a folder key and whether subfolders count. plan archive lies directly in
// Docs and is listed; old plan.dwg lies one level below and is not.
TEST_F(SearchTest, DirectoryFilter) {
  // Work with subfolders, Docs without.
  search_.SetDirectoryRows({{false, MakeKey(3, 5), true},
                            {true, MakeKey(3, 0x20), true},
                            {true, MakeKey(3, 0x22), false}},
                           1);
  EXPECT_EQ(Run(u"plan"),
            (Paths{u"D:\\Docs\\plan archive\\", u"D:\\Work\\Plans\\", u"D:\\Work\\Plans\\plan.dwg",
                   u"D:\\Work\\Plans\\Plan-B.dxf", u"D:\\Work\\plans.dwg"}))
      << "the folder lies in Docs; old plan.dwg lies below it, and Docs excludes subfolders";
  // With the only row's flag false, nothing is listed and the status reads zero.
  search_.SetDirectoryRows({{false, MakeKey(3, 5), true}}, 1);
  EXPECT_EQ(Run(u"plan"), Paths{});
  EXPECT_EQ(view_.status, u"0 个结果!");
  // A row naming key 0x99, which no record has, adds nothing.
  search_.SetDirectoryRows({{false, MakeKey(3, 5), true}, {true, MakeKey(3, 0x99), true}}, 1);
  EXPECT_EQ(Run(u"plan"), Paths{});
}

TEST_F(SearchTest, QueryMatchesNameUsesTheFullName) {
  Run(u"plan*.dwg");
  EXPECT_TRUE(search_.QueryMatchesName(u"Plan-C.dwg", 10));
  Run(u"*.dwg");
  EXPECT_TRUE(search_.QueryMatchesName(u"x.dwg", 5));
  Run(u"report");
  EXPECT_TRUE(search_.QueryMatchesName(u"my report.doc", 13));
  EXPECT_FALSE(search_.QueryMatchesName(u"repo.doc", 8));
}

TEST_F(SearchTest, NothingHappensBeforeTheDatabaseIsReady) {
  database_.ready = false;
  EXPECT_FALSE(search_.Search(u"plan", u"", true));
  EXPECT_EQ(search_.ResultCount(), 0u);
}

}  // namespace
}  // namespace drawfind
