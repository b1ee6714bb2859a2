// Local search over the tree, the online reply read into rows, and the download queue.
#include "gallery/model/search/block_search.h"

#include <gtest/gtest.h>

#include "gallery/model/gallery_paths.h"
#include "gallery/model/tests/test_folders.h"

namespace gallery {
namespace {

using testing::CTempFolder;
using testing::WriteFile;

// root ─ recently used "Door" (a copy of 门窗\门\Door)
//      ├ 我的收藏 ─ 收藏夹1 ─ door-fav
//      ├ 门窗 ─ 门 ─ Door, Window ; 窗 ─ DOORFRAME
//      └ Doorway (a library whose name matches, with one block "Bench")
class CTree {
 public:
  // Builds the tree drawn above under the root path R. Each node's path is its parent's path plus
  // its name, with .dwg added for blocks, so Door's path is R\门窗\门\Door.dwg.
  CTree() : root(u"", u"Blocara", u"R", kTypeFolder) {
    GalleryNode* favourites = Folder(root, u"Blocara", kFavouritesName);
    Block(*Folder(*favourites, kFavouritesName, u"收藏夹1"), u"door-fav");
    GalleryNode* library = Folder(root, u"Blocara", u"门窗");
    GalleryNode* doors = Folder(*library, u"门窗", u"门");
    Block(*doors, u"Door");
    Block(*doors, u"Window");
    Block(*Folder(*library, u"门窗", u"窗"), u"DOORFRAME");
    // The library Doorway holds Seats\Bench; its name contains "door", but only block names are
    // searched.
    Block(*Folder(*Folder(root, u"Blocara", u"Doorway"), u"Doorway", u"Seats"), u"Bench");
    // The recently used copy is one of the root's own blocks, with the same path as the library's
    // Door. RunLocalSearch skips the root's blocks, so a search for door finds Door only once.
    AddChildNode(root, std::make_unique<GalleryNode>(u"Blocara", u"Door", u"R\\门窗\\门\\Door.dwg",
                                                     kTypeBlock));
  }
  // Adds a folder under parent and returns it, so calls can be nested to build deeper paths.
  static GalleryNode* Folder(GalleryNode& parent, const std::u16string& owner,
                             const std::u16string& name) {
    return AddChildNode(parent, std::make_unique<GalleryNode>(owner, name,
                                                              parent.path + u"\\" + name,
                                                              kTypeFolder));
  }
  static void Block(GalleryNode& folder, const std::u16string& name) {
    AddChildNode(folder, std::make_unique<GalleryNode>(folder.name, name,
                                                       folder.path + u"\\" + name + u".dwg",
                                                       kTypeBlock));
  }
  GalleryNode root;
};

// Collects the row names in record order, so the expectations check the order as well as the
// content.
std::vector<std::u16string> Names(const std::vector<ResultRecord>& records) {
  std::vector<std::u16string> names;
  for (const ResultRecord& record : records) names.push_back(record.name);
  return names;
}

TEST(LocalSearchTest, MatchesBlockNamesOnlyIgnoringLetterCaseInTreeOrder) {
  CTree tree;
  CBlockSearch search(u"R");
  // The text 门 appears only in folder names, so its expected result is empty.
  struct Case {
    std::u16string text;
    std::vector<std::u16string> names;
  } cases[] = {
      // Capitals find small letters and the other way round; the recently used copy of
      // "Door" is not found a second time; the favourites come first, as in the tree.
      {u"DOOR", {u"door-fav", u"Door", u"DOORFRAME"}},
      {u"frame", {u"DOORFRAME"}},
      // "way" is only in a library's name.
      {u"way", {}},
      {u"门", {}},
  };
  // All cases run on one search object, which also shows that each new search replaces the
  // previous rows.
  for (const Case& test : cases) {
    EXPECT_EQ(search.RunLocalSearch(tree.root, test.text), test.names.size());
    EXPECT_EQ(Names(search.Records()), test.names);
    // Every found block sits under a category and a library, so here the shown results equal the
    // matches.
    EXPECT_EQ(search.ShownLocalResults().size(), test.names.size());
  }
}

TEST(LocalSearchTest, RecordsCarryPlaceAndFavouritesOrCollectedShowState1) {
  CTree tree;
  CBlockSearch search(u"R");
  // This marks DOORFRAME as collected. It lies in 门窗, not in the favourites, so row 2 shows state
  // 1 only because of this call.
  search.AddCollected(u"R\\门窗\\窗\\DOORFRAME.dwg");
  // Three rows come back in tree order: door-fav from the favourites, then Door, then DOORFRAME.
  ASSERT_EQ(search.RunLocalSearch(tree.root, u"door"), 3u);
  const std::vector<ResultRecord>& rows = search.Records();
  EXPECT_EQ(rows[0].library, kFavouritesName);
  EXPECT_EQ(rows[0].category, u"收藏夹1");
  EXPECT_EQ(rows[0].state, kResultInFavourites);
  EXPECT_EQ(rows[1].library, u"门窗");
  EXPECT_EQ(rows[1].category, u"门");
  EXPECT_EQ(rows[1].path, u"R\\门窗\\门\\Door.dwg");
  EXPECT_EQ(rows[1].state, kResultInLibrary);
  EXPECT_EQ(rows[2].state, kResultInFavourites);
  // Shown results and rows share indices, so the grid's block at index 1 is Door.
  EXPECT_EQ(search.ShownLocalResults()[1]->path, rows[1].path);
}

// 10000 is accepted. 10449 and 10300 are less than 450 after it, so they are refused without
// moving the mark. 10450 is exactly 450 after and is accepted. 10899 is 449 after that and is
// refused.
TEST(SearchCommandTest, CommandsWithin450MsOfTheLastAcceptedOneAreIgnored) {
  CBlockSearch search(u"R");
  EXPECT_TRUE(search.AcceptCommand(10'000));
  EXPECT_FALSE(search.AcceptCommand(10'449));
  EXPECT_FALSE(search.AcceptCommand(10'300));
  EXPECT_TRUE(search.AcceptCommand(10'450));
  EXPECT_FALSE(search.AcceptCommand(10'899));
}

// The base's trailing slash is dropped, and the text, with its space and non-ASCII letter, is
// passed unescaped.
TEST(OnlineSearchTest, AddressCarriesTheTextAsTypedAndAnEmptyExceptsValue) {
  EXPECT_EQ(OnlineSearchAddress(u"http://h:81/", u"门 A"),
            u"http://h:81/gallery/search_gallery?search_content=门 A&excepts=");
}

std::u16string Item(const std::u16string& classify, const std::u16string& subclass,
                    const std::u16string& filename, const std::u16string& size = u"100") {
  return u"<item filename=\"" + filename + u"\" classify=\"" + classify + u"\" subclass=\"" +
         subclass + u"\" download_url=\"http://s/b/" + filename + u"\" size=\"" + size + u"\"/>";
}

class OnlineReplyTest : public ::testing::Test {
 protected:
  // The library root sits inside a fresh temporary folder, so FileExists sees only the files a
  // test writes.
  std::u16string Root() const { return m_folder.Path() + u"\\Blocara"; }
  CTempFolder m_folder;
};

TEST_F(OnlineReplyTest, StatesFollowWhereTheFileIsAndTheCollectedSet) {
  // a.dwg exists both in the library and as a search copy, b.dwg and c.dwg exist only as search
  // copies, and d.DWG exists nowhere.
  WriteFile(Root() + u"\\门窗\\门\\a.dwg");
  WriteFile(Root() + u"\\search\\家具\\椅\\b.dwg");
  WriteFile(Root() + u"\\search\\家具\\椅\\c.dwg");
  WriteFile(Root() + u"\\search\\门窗\\门\\a.dwg");
  CBlockSearch search(Root());
  search.AddCollected(Root() + u"\\search\\家具\\椅\\c.dwg");
  const std::u16string reply = u"<?xml version=\"1.0\"?><root>" + Item(u"门窗", u"门", u"a.dwg") +
                               Item(u"家具", u"椅", u"b.dwg", u" 2048x") +
                               Item(u"家具", u"椅", u"c.dwg") + Item(u"家具", u"桌", u"d.DWG") +
                               u"</root>";
  // All four items pass the checks, so d.DWG shows that the extension check ignores letter case.
  ASSERT_EQ(search.ReadOnlineReply(reply), 4u);
  const std::vector<ResultRecord>& rows = search.Records();
  // In a library: state 0 with the library's path, even when a search copy exists.
  EXPECT_EQ(rows[0].state, kResultInLibrary);
  EXPECT_EQ(rows[0].path, Root() + u"\\门窗\\门\\a.dwg");
  // A search copy that is not collected gives state 4, and the size " 2048x" is read as 2048.
  EXPECT_EQ(rows[1].state, kResultDownloaded);
  EXPECT_EQ(rows[1].size, 2048);
  EXPECT_EQ(rows[1].library, u"家具");
  EXPECT_EQ(rows[1].category, u"椅");
  EXPECT_EQ(rows[1].downloadUrl, u"http://s/b/b.dwg");
  // A collected search copy gives state 1 instead of 4.
  EXPECT_EQ(rows[2].state, kResultInFavourites);
  // A file found nowhere on disk gives state 5, with the search-folder path the download will
  // write.
  EXPECT_EQ(rows[3].state, kResultNeedsDownload);
  EXPECT_EQ(rows[3].path, Root() + u"\\search\\家具\\桌\\d.DWG");
}

TEST_F(OnlineReplyTest, IllFormedOrEmptyRepliesListNothing) {
  CBlockSearch search(Root());
  // An empty reply, a cut-off one, text that is not markup, a top element other than root, and a
  // root with no items: each must give no rows.
  const std::u16string replies[] = {u"", u"<root><item filename=\"a.dwg\"", u"not markup",
                                    u"<other>" + Item(u"a", u"b", u"c.dwg") + u"</other>",
                                    u"<root></root>"};
  for (const std::u16string& reply : replies) {
    // Each unit is narrowed to a char only to print the failing reply.
    EXPECT_EQ(search.ReadOnlineReply(reply), 0u) << std::string(reply.begin(), reply.end());
  }
}

TEST_F(OnlineReplyTest, HostileNamesAreNotListed) {
  CBlockSearch search(Root());
  const struct {
    const char16_t* classify;
    const char16_t* subclass;
    const char16_t* filename;
  } hostile[] = {
      {u"..", u"x", u"a.dwg"},          {u"a", u"..", u"a.dwg"},
      {u"a", u"b", u"..\\..\\x.dwg"},   {u"a\\..\\..", u"b", u"a.dwg"},
      {u"a/b", u"c", u"a.dwg"},         {u"C:", u"b", u"a.dwg"},
      {u"C:\\Windows", u"b", u"a.dwg"}, {u"\\\\server\\share", u"b", u"a.dwg"},
      {u"a", u"b", u"/etc/x.dwg"},      {u"CON", u"b", u"a.dwg"},
      {u"a", u"lpt1.txt", u"a.dwg"},    {u"a", u"b", u"nul.dwg"},
      {u"", u"b", u"a.dwg"},            {u"a", u"b", u""},
      {u"a ", u"b", u"a.dwg"},          {u"a", u"b.", u"a.dwg"},
      {u"a", u"b", u"evil.exe"},        {u"a", u"b", u"a.dwg:stream"},
  };
  std::u16string reply = u"<root>";
  for (const auto& item : hostile) reply += Item(item.classify, item.subclass, item.filename);
  // A control item with dots inside a name is appended. The total of 1 proves that every hostile
  // item before it was dropped while this one passed: items with dots, separators, drive or server
  // prefixes, device names, trailing blanks or dots, empty names, other extensions or stream
  // suffixes.
  reply += Item(u"01..门窗", u"门", u"ok.dwg") + u"</root>";
  ASSERT_EQ(search.ReadOnlineReply(reply), 1u);
  EXPECT_EQ(search.Records()[0].name, u"ok.dwg");
}

// Three online rows that need a download, and one in a library.
class DownloadQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string reply = u"<root>";
    // Five items in L\C announce 1000 bytes each. Nothing is on disk, so every row needs a
    // download.
    for (const char16_t* name : {u"a.dwg", u"b.dwg", u"c.dwg", u"d.dwg", u"e.dwg"}) {
      reply += Item(u"L", u"C", name, u"1000");
    }
    reply += u"</root>";
    ASSERT_EQ(m_search.ReadOnlineReply(reply), 5u);
  }
  int32_t State(int row) { return m_search.Record(row)->state; }

  CTempFolder m_folder;
  CBlockSearch m_search{m_folder.Path() + u"\\Blocara"};
};

TEST_F(DownloadQueueTest, EachStartTakesThreeWaitingEntriesWithTheirOwnTaskIds) {
  // All five rows are queued, and each switches to state 2 at once, before any start.
  for (int row = 0; row < 5; ++row) ASSERT_TRUE(m_search.QueueDownload(row));
  EXPECT_EQ(State(0), kResultDownloading);
  // The first start takes three entries with ids 1..3 and search-folder paths. The second takes
  // the remaining two, and the third finds nothing waiting.
  std::vector<ResultDownload> first = m_search.StartQueuedDownloads();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].taskId, 1);
  EXPECT_EQ(first[2].taskId, 3);
  EXPECT_EQ(first[1].url, u"http://s/b/b.dwg");
  EXPECT_EQ(first[1].path, m_folder.Path() + u"\\Blocara\\search\\L\\C\\b.dwg");
  EXPECT_EQ(first[1].announcedSize, 1000);
  std::vector<ResultDownload> second = m_search.StartQueuedDownloads();
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].path, m_folder.Path() + u"\\Blocara\\search\\L\\C\\d.dwg");
  EXPECT_TRUE(m_search.StartQueuedDownloads().empty());
  EXPECT_EQ(m_search.RunningCount(), 5u);

  // Each finish removes the file's queue entry and running task, so after two finishes 3 of each
  // remain.
  EXPECT_EQ(m_search.FinishDownload(first[0].taskId, true), std::vector<int64_t>{0});
  EXPECT_EQ(m_search.FinishDownload(first[1].taskId, false), std::vector<int64_t>{1});
  EXPECT_TRUE(m_search.FinishDownload(first[1].taskId, false).empty());  // only once
  EXPECT_EQ(State(0), kResultDownloaded);
  EXPECT_EQ(State(1), kResultDownloadFailed);
  EXPECT_EQ(m_search.QueuedCount(), 3u);
  EXPECT_EQ(m_search.RunningCount(), 3u);

  // The failure shows, then the row offers the download again; other rows stay.
  EXPECT_FALSE(m_search.OfferDownloadAgain(0));
  // Row 0 is downloaded, not failed, so only row 1 changes; row 99 does not exist.
  EXPECT_TRUE(m_search.OfferDownloadAgain(1));
  EXPECT_EQ(State(1), kResultNeedsDownload);
  EXPECT_FALSE(m_search.OfferDownloadAgain(99));
}

TEST_F(DownloadQueueTest, TheSameFileIsDownloadedOnceAndSettlesEveryRowShowingIt) {
  ASSERT_TRUE(m_search.QueueDownload(0));
  std::vector<ResultDownload> jobs = m_search.StartQueuedDownloads();
  ASSERT_EQ(jobs.size(), 1u);
  // A new search lists the file again while it downloads; the user asks for it again.
  std::u16string reply = u"<root>" + Item(u"L", u"C", u"a.dwg", u"1000") +
                         Item(u"L", u"C", u"a.dwg", u"1000") + u"</root>";
  // The new reply replaces the rows. Both rows show the running file, and since nothing was
  // written yet, both are in state 5.
  ASSERT_EQ(m_search.ReadOnlineReply(reply), 2u);
  ASSERT_TRUE(m_search.QueueDownload(0));
  // Row 0 is queued again, but its file already runs, so no second job is made. The entry stays
  // until the first download finishes.
  EXPECT_TRUE(m_search.StartQueuedDownloads().empty());
  // Success settles row 0, which was in state 2, and row 1, which was in state 5, and clears the
  // remaining queue entry.
  EXPECT_EQ(m_search.FinishDownload(jobs[0].taskId, true), (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(State(0), kResultDownloaded);
  EXPECT_EQ(State(1), kResultDownloaded);
  EXPECT_EQ(m_search.QueuedCount(), 0u);
}

TEST_F(DownloadQueueTest, AFullQueueRefusesTheHundredAndSecondRecord) {
  // Rows are queued repeatedly. The queue accepts while it holds at most 100 entries, so it takes
  // 101.
  for (int i = 0; i < 101; ++i) ASSERT_TRUE(m_search.QueueDownload(i % 5)) << i;
  EXPECT_FALSE(m_search.QueueDownload(0));
  EXPECT_FALSE(m_search.QueueDownload(7));  // not a row
  EXPECT_EQ(m_search.QueuedCount(), 101u);
}

TEST_F(DownloadQueueTest, ProgressShowsAtLeast8PercentAndMovesInStepsAboveOne) {
  ASSERT_TRUE(m_search.QueueDownload(2));
  const uint16_t task = m_search.StartQueuedDownloads().at(0).taskId;
  struct Step {
    int64_t bytes;
    bool visible;
    int32_t shown;
    bool redraw;
  } steps[] = {
      {10, true, 8, true},      // 1 % shows as 8
      {90, true, 8, false},     // 9 %: not more than one above 8
      {100, false, 8, false},   // the list is not shown: nothing stored
      {100, true, 10, true},
      {5000, true, 100, true},  // more than announced: full
  };
  // Percentages are relative to the announced 1000 bytes, and a row counts as changed only when
  // its stored percent moves.
  for (const Step& step : steps) {
    EXPECT_EQ(m_search.UpdateProgress(task, step.bytes, step.visible).size(),
              step.redraw ? 1u : 0u) << step.bytes;
    EXPECT_EQ(m_search.Record(2)->progress, step.shown) << step.bytes;
  }
  // NextTaskId never gives out 0, so id 0 never matches a running search download.
  EXPECT_TRUE(m_search.UpdateProgress(0, 500, true).empty());  // the library download's id
  EXPECT_FALSE(m_search.IsRunningTask(0));
  EXPECT_TRUE(m_search.IsRunningTask(task));
}

TEST(TaskIdTest, IdsRestartAt2AfterPassing50000) {
  CBlockSearch search(u"R");
  EXPECT_EQ(search.NextTaskId(), 1);
  uint16_t id = 1;
  while (id < 50001) id = search.NextTaskId();
  EXPECT_EQ(search.NextTaskId(), 2);
  EXPECT_EQ(search.NextTaskId(), 3);
}

}  // namespace
}  // namespace gallery
