// Drawfind while it stays resident: journal readers apply changes of three volumes on their own
// threads while the window's side searches, reads the rows it draws (names, paths, details,
// icons), filters the results and saves the database. Run under ThreadSanitizer (the tsan
// configuration), a data race fails it; in every configuration the database must end exactly
// as one thread applying the same journals leaves it.
//
// The changes are chosen to move what the window reads: new folders grow the folder pool past
// its first page array, hundreds of new extensions grow the extension table, folder renames
// re-parent files, deletions shrink blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "drawfind/journal/journal_apply.h"
#include "drawfind/journal/journal_monitor.h"
#include "drawfind/search/result_rows.h"
#include "drawfind/search/search.h"
#include "drawfind/storage/database_store.h"
#include "drawfind/testing/database_view.h"
#include "drawfind/testing/fake_volume.h"

namespace drawfind {
namespace {

using test::CFakeVolume;
using test::FakeEntry;

constexpr uint32_t kCreate = kUsnReasonFileCreate, kDelete = kUsnReasonFileDelete;
constexpr uint32_t kOld = kUsnReasonRenameOldName, kNew = kUsnReasonRenameNewName;
constexpr uint32_t kClose = kUsnReasonClose;
constexpr char16_t kLetters[] = u"DEF";
constexpr uint64_t kFolders = 10000, kFiles = 6000;  // per volume, before the journal
constexpr uint64_t kFirstFolder = 0x100, kFirstFile = 0x10000, kFirstNew = 0x40000;

std::u16string Number(uint64_t n) {
  return DecimalText(static_cast<long long>(n));
}

// Folders in a tree three levels deep, files spread over them; some names Chinese.
std::vector<FakeEntry> Volume(char16_t letter) {
  std::vector<FakeEntry> entries = {{5, 5, true, u"."}};
  for (uint64_t i = 0; i < kFolders; ++i) {
    uint64_t parent = i < 20 ? 5 : kFirstFolder + i / 20;
    entries.push_back({kFirstFolder + i, parent, true,
                       (i % 7 ? u"d" : u"图") + std::u16string(1, letter) + Number(i)});
  }
  for (uint64_t i = 0; i < kFiles; ++i) {
    entries.push_back({kFirstFile + i, kFirstFolder + i % kFolders, false,
                       u"plan" + Number(i) + (i % 3 ? u".dwg" : u".txt")});
  }
  return entries;
}

// The journal of one volume: new folders and files (files with hundreds of new extensions),
// folder renames, deletions.
void RecordChanges(CFakeVolume& volume, char16_t letter, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint64_t> folders;
  for (uint64_t i = 0; i < 1500; ++i) {
    FakeEntry folder{kFirstNew + i, kFirstFolder + random() % kFolders, true,
                     u"new folder " + Number(i)};
    volume.Record(kCreate | kClose, folder);
    folders.push_back(folder.number);
  }
  for (uint64_t i = 0; i < 700; ++i) {
    FakeEntry file{kFirstNew + 2000 + i, folders[random() % folders.size()], false,
                   u"plan new " + Number(i) + u".x" + Number(i % 300 + seed * 300)};
    volume.Record(kCreate | kClose, file);
  }
  for (uint64_t i = 0; i < 60; ++i) {
    uint64_t number = kFirstFolder + 20 + random() % (kFolders - 20);
    uint64_t parent = kFirstFolder + (number - kFirstFolder) / 20;
    std::u16string old = ((number - kFirstFolder) % 7 ? u"d" : u"图") + std::u16string(1, letter) +
                         Number(number - kFirstFolder);
    volume.Record(kOld, {number, parent, true, old});
    volume.Record(kNew | kClose, {number, parent, true, u"renamed plans " + Number(i)});
  }
  for (uint64_t i = 0; i < 300; ++i) {
    uint64_t n = random() % kFiles;
    volume.Record(kDelete | kClose, {kFirstFile + n, kFirstFolder + n % kFolders, false,
                                     u"plan" + Number(n) + (n % 3 ? u".dwg" : u".txt")});
  }
}

struct Resident {
  CSilentInterface ui;
  CDatabase database{&ui};
  std::vector<CFakeVolume*> volumes;

  Resident() {
    for (size_t v = 0; v < 3; ++v) {
      auto volume = std::make_unique<CFakeVolume>(Volume(kLetters[v]));
      for (uint64_t i = 0; i < kFiles; i += 3) volume->details[kFirstFile + i] = {1, 2, 3, 0x20, i};
      volumes.push_back(volume.get());
      EXPECT_TRUE(database.OpenVolume(kLetters[v], std::move(volume)));
    }
    EXPECT_TRUE(database.exts().BuildFromScratch());
    EXPECT_TRUE(database.Scan());
    // The changes come after the scan, as the journal readers will see them.
    for (size_t v = 0; v < volumes.size(); ++v) {
      RecordChanges(*volumes[v], kLetters[v], static_cast<uint32_t>(v));
    }
    database.ready = true;
  }
  bool JournalsRead() {
    for (size_t v = 0; v < volumes.size(); ++v) {
      if (database.slot(kLetters[v] - u'A').nextUsn != volumes[v]->NextUsn()) return false;
    }
    return true;
  }
};

// The window's side of the journal: a request is seen on the next turn of the loop, as the
// posted message would be.
class CPostedRequests : public CJournalView {
 public:
  explicit CPostedRequests(const CSearch* search) : m_search(search) {}
  bool ChangeConcernsQuery(bool folder, const char16_t* name, size_t length) override {
    return m_search->ChangeConcernsQuery(folder, name, length);
  }
  void PostSearch() override { ++searches; }
  void PostRedraw() override { ++redraws; }
  std::atomic<int> searches{0}, redraws{0};

 private:
  const CSearch* m_search;
};

class CQuietView : public CSearchView {
 public:
  void ShowStatus(const std::u16string&) override {}
  void SetItemCount(size_t) override {}
};

class CPathIcons : public CIconSource {
 public:
  int IconOf(const std::u16string& fullPath) override {
    return static_cast<int>(fullPath.size() % 50);
  }
};

TEST(ResidentStress, ReadersApplyChangesWhileTheWindowSearchesDrawsFiltersAndSaves) {
  Resident resident;
  CDatabase& database = resident.database;
  CQuietView view;
  CSearch search(&database, &view);
  search.SetDirectoryRows(
      {{true, MakeKey(3, 5), true}, {true, MakeKey(4, 5), true}, {true, MakeKey(5, 5), true}}, 3);
  CPostedRequests requests(&search);
  CJournalMonitor monitor(&database, &requests);
  monitor.SetReaderDelay(0, 0);
  for (uint32_t slot = 0; slot < kVolumeSlots; ++slot) database.slot(slot).monitorBusy = false;
  CPathIcons icons;
  CResultRows rows(&database, &search, &icons, 1, 2);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("dx_stress_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  CDatabaseStore store(folder.u16string() + u"/");

  const std::u16string names[] = {u"plan", u"new", u"*.x1?", u"图", u"?*", u"renamed plans"};
  CFilterSettings sizeFilter;
  sizeFilter.sizeOn = true;
  sizeFilter.sizeComparison = SizeComparison::kGreaterOrEqual;
  sizeFilter.sizeNumber = u"0";
  int seenSearches = 0, turns = 0;
  size_t rowsRead = 0;
  while (!resident.JournalsRead() && turns < 20000) {
    ++turns;
    monitor.Poll();
    const std::u16string& name = names[turns % std::size(names)];
    if (requests.searches != seenSearches) {
      seenSearches = requests.searches;
      monitor.applier().SearchTaken();
    }
    if (requests.redraws) monitor.applier().RedrawTaken();
    search.Search(name, turns % 2 ? u"" : u"dwg txt", true);
    CResultRow row;
    for (size_t r = 0; r < search.ResultCount() && r < 40; ++r) rowsRead += rows.Read(r, &row);
    for (size_t r = search.ResultCount(); r-- > 0 && search.ResultCount() - r <= 10;) {
      rowsRead += rows.Read(r, &row);
    }
    if (turns % 7 == 0) {
      FilterMessage message;
      search.ApplyResultFilter(sizeFilter, &message);
      search.LeaveFilteredState();
    }
    if (turns % 25 == 0) store.Save(database);
  }
  monitor.JoinReaders();
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(resident.JournalsRead()) << turns << " turns";
  EXPECT_GT(rowsRead, 0u);
  EXPECT_GT(database.folderPool().PageCount(), 128u) << "the page array grew while read";
  EXPECT_GT(database.exts().Count(), 512u) << "the extension table grew while read";

  // The same journals applied by one thread give the same database.
  Resident alone;
  CJournalMonitor catchUp(&alone.database, nullptr);
  ASSERT_TRUE(catchUp.CatchUp());
  EXPECT_EQ(test::DatabasePaths(database), test::DatabasePaths(alone.database));
}

}  // namespace
}  // namespace drawfind
