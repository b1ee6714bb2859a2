/*
 * Runs CSearch over a small in-memory database of one volume and checks the listed paths, the
 * status text and the item count the view receives. The fixture scans in four folders and eleven
 * files, links and sorts them, sets ready and gives one root directory row with subfolders, so
 * every record starts in scope. Results maps each hit back to a path, a folder's ending in a
 * backslash. Run always forces the search. Tests that pass false check when unchanged text skips a
 * search and when a change in the name's extension part alone runs it again.
 */
#include "drawfind/search/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawfind/database/packed_name.h"
#include "drawfind/volume/ntfs_control.h"

namespace drawfind {
namespace {

// A view that stores only the last status, the last item count and whether focus on the name box
// was requested.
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
  // Setting ready last matters: while it is false, Search returns false and lists nothing.
  SearchTest() : m_database(&m_ui), m_search(&m_database, &m_view) {
    m_database.exts().BuildFromScratch();
    m_database.AddVolumeRoot(3);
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
    m_database.Link();
    m_database.Sort();
    m_database.ready = true;
    m_search.SetDirectoryRows({{true, MakeKey(3, 5), true}}, 1);
  }
  void Dir(uint32_t n, uint32_t parent, const std::u16string& name) {
    m_database.AddScannedRecord(3, n, parent, kFileAttributeDirectory, name.data(), name.size());
  }
  void File(uint32_t n, uint32_t parent, const std::u16string& name) {
    m_database.AddScannedRecord(3, n, parent, kFileAttributeArchive, name.data(), name.size());
  }
  // Files are shown as their parent folder's path plus their name; the expected lists show the
  // extension lowercased, Plan-B.DXF as Plan-B.dxf.
  std::vector<std::u16string> Results() {
    std::vector<std::u16string> out;
    for (size_t r = 0; r < m_search.ResultCount(); ++r) {
      bool folder;
      uint8_t* record = m_search.ResultAt(r, &folder);
      out.push_back(folder ? m_database.FolderPath(record)
                           : m_database.FolderPath(m_database.FileParent(record)) +
                                 m_database.FileName(record));
    }
    return out;
  }
  // true forces the search even when the text matches the previous query.
  std::vector<std::u16string> Run(const std::u16string& name, const std::u16string& exts = u"") {
    m_search.Search(name, exts, true);
    return Results();
  }
  using Paths = std::vector<std::u16string>;
  CSilentInterface m_ui;
  CDatabase m_database;
  RecordingView m_view;
  CSearch m_search;
};

// Examples traced by the table: plan with dwg dxf drops the folders and keeps four files, while
// xyz alone leaves none. .dwg lists all four dwg files, 图纸.dwg included. a?x takes abx.txt and aQx
// but not abxd. "plans plan" needs both terms, leaving Plans and plans.dwg.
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
    // Every run reports its count, zero included, as decimal text ahead of " 个结果!", and the same
    // number as the item count.
    EXPECT_EQ(m_view.status, DecimalText(c.expected.size()) + u" 个结果!");
    EXPECT_EQ(m_view.itemCount, c.expected.size());
  }
}

// A query ending in a dot returns false and keeps the previous six results.
TEST_F(SearchTest, HintTrailingDotAndSkippedRepeats) {
  Run(u"plan");
  EXPECT_EQ(m_search.ResultCount(), 6u);
  // A name ending with a dot starts no search: the results stay.
  EXPECT_FALSE(m_search.Search(u"plan.", u"", true));
  EXPECT_EQ(m_search.ResultCount(), 6u);
  // An empty unforced query clears the results, shows kSearchHint and focuses the name box.
  m_search.Search(u"", u"", false);
  EXPECT_EQ(m_view.status, kSearchHint);
  EXPECT_TRUE(m_view.focused);
  EXPECT_EQ(m_search.ResultCount(), 0u);
  // The same query again, not forced, leaves the results alone.
  m_search.Search(u"abba", u"", false);
  // After the file results are emptied by hand, the unforced repeat of abba leaves zero, proving
  // it was skipped, and only the forced call brings the one match back.
  m_search.fileResults().Reset();
  m_search.Search(u"abba", u"", false);
  EXPECT_EQ(m_search.ResultCount(), 0u);
  m_search.Search(u"abba", u"", true);
  EXPECT_EQ(m_search.ResultCount(), 1u);
}

// A name of stars alone adds no condition of its own and lists every name (within the
// extension filter), as one star matches any name.
TEST_F(SearchTest, StarsAloneListEveryName) {
  // A lone star adds no condition, so only the extension list filters: the five dwg and dxf files.
  EXPECT_EQ(Run(u"*", u"dwg dxf"),
            (Paths{u"D:\\Docs\\plan archive\\old plan.dwg", u"D:\\Work\\Plans\\plan.dwg",
                   u"D:\\Work\\Plans\\Plan-B.dxf", u"D:\\Work\\plans.dwg", u"D:\\Work\\图纸.dwg"}));
  EXPECT_TRUE(m_search.QueryMatchesName(u"x.dwg", 5));
  // 16 = five folders with the volume root plus eleven files; ** gives the same list, and a star
  // term beside plan changes nothing.
  Paths everything = Run(u"?*");
  EXPECT_EQ(everything.size(), 16u) << "five folders with the volume root, eleven files";
  EXPECT_EQ(Run(u"**"), everything);
  EXPECT_EQ(Run(u"* plan", u"dwg"), Run(u"plan", u"dwg"));
}

// The search runs again whenever the text changed, also when only its extension part did and
// the name's query stayed the same.
TEST_F(SearchTest, ChangingOnlyTheExtensionSearchesAgain) {
  // Unforced searches whose extension part alone differs still run: plan.dwg lists three dwg files
  // and no folders, then plan.dxf lists only Plan-B.dxf.
  m_search.Search(u"plan.dwg", u"", false);
  EXPECT_EQ(Results(), (Paths{u"D:\\Docs\\plan archive\\old plan.dwg", u"D:\\Work\\Plans\\plan.dwg",
                              u"D:\\Work\\plans.dwg"}));
  m_search.Search(u"plan.dxf", u"", false);
  EXPECT_EQ(Results(), (Paths{u"D:\\Work\\Plans\\Plan-B.dxf"}));
  // The same name with dwg given as the extension list instead of in the text lists the three dwg
  // files again.
  m_search.Search(u"plan", u"dwg", false);
  EXPECT_EQ(Results().size(), 3u);
}

// Case matching keeps the capitalised Plans and Plan-B.dxf; each switch then removes folders or
// files from plans.
TEST_F(SearchTest, MatchCaseAndSwitches) {
  m_search.matchCase = true;
  EXPECT_EQ(Run(u"Plan"), (Paths{u"D:\\Work\\Plans\\", u"D:\\Work\\Plans\\Plan-B.dxf"}));
  m_search.matchCase = false;
  m_search.searchFolders = false;
  EXPECT_EQ(Run(u"plans"), (Paths{u"D:\\Work\\plans.dwg"}));
  m_search.searchFolders = true;
  m_search.searchFiles = false;
  EXPECT_EQ(Run(u"plans"), (Paths{u"D:\\Work\\Plans\\"}));
}

// More ASCII terms than the automaton holds are still matched, in ASCII names too.
TEST_F(SearchTest, MorePlainTermsThanTheAutomatonHolds) {
  // 64 space-separated two-character terms, a0 to h7, and one name holding them all.
  std::u16string query, all;
  for (char16_t x : std::u16string(u"abcdefgh")) {
    for (char16_t y : std::u16string(u"01234567")) {
      query += std::u16string{x, y, u' '};
      all += std::u16string{x, y};
    }
  }
  ASSERT_GT(64u, CAsciiAutomaton::kMaxTerms);
  // Two folders in the root, inserted as the journal adds them: one lacks the term a0.
  uint32_t root = m_database.map().Find(MakeKey(3, 5))->value;
  for (const std::u16string& name : {all, all.substr(2)}) {
    std::string packed = EncodeName(name);
    uint8_t* folder = m_database.folderPool().Allocate(FolderRecord::Size(packed.size()));
    FolderRecord::Write(folder, MakeKey(3, 0x40), root,
                        reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), false);
    ASSERT_TRUE(m_database.folders().Insert(folder));
  }
  EXPECT_EQ(Run(query), Paths{u"D:\\" + all + u"\\"});
}

// Rows hold a flag, a key and a subfolder switch. With Docs excluding subfolders, plan archive (in
// Docs) is listed but old plan.dwg (below it) is not.
TEST_F(SearchTest, DirectoryFilter) {
  // Work with subfolders, Docs without.
  m_search.SetDirectoryRows({{false, MakeKey(3, 5), true},
                             {true, MakeKey(3, 0x20), true},
                             {true, MakeKey(3, 0x22), false}},
                            1);
  EXPECT_EQ(Run(u"plan"),
            (Paths{u"D:\\Docs\\plan archive\\", u"D:\\Work\\Plans\\", u"D:\\Work\\Plans\\plan.dwg",
                   u"D:\\Work\\Plans\\Plan-B.dxf", u"D:\\Work\\plans.dwg"}))
      << "the folder lies in Docs; old plan.dwg lies below it, and Docs excludes subfolders";
  // With the only row's flag false nothing is listed; a row for key 0x99, which no record has,
  // adds nothing either.
  m_search.SetDirectoryRows({{false, MakeKey(3, 5), true}}, 1);
  EXPECT_EQ(Run(u"plan"), Paths{});
  EXPECT_EQ(m_view.status, u"0 个结果!");
  m_search.SetDirectoryRows({{false, MakeKey(3, 5), true}, {true, MakeKey(3, 0x99), true}}, 1);
  EXPECT_EQ(Run(u"plan"), Paths{});
}

// The name is matched against the last run's query, extension part included: report fits "my
// report.doc" but not "repo.doc".
TEST_F(SearchTest, QueryMatchesNameUsesTheFullName) {
  Run(u"plan*.dwg");
  EXPECT_TRUE(m_search.QueryMatchesName(u"Plan-C.dwg", 10));
  Run(u"*.dwg");
  EXPECT_TRUE(m_search.QueryMatchesName(u"x.dwg", 5));
  Run(u"report");
  EXPECT_TRUE(m_search.QueryMatchesName(u"my report.doc", 13));
  EXPECT_FALSE(m_search.QueryMatchesName(u"repo.doc", 8));
}

TEST_F(SearchTest, NothingHappensBeforeTheDatabaseIsReady) {
  m_database.ready = false;
  EXPECT_FALSE(m_search.Search(u"plan", u"", true));
  EXPECT_EQ(m_search.ResultCount(), 0u);
}

}  // namespace
}  // namespace drawfind
