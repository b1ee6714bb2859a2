#include "drawfind/journal/journal_apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drawfind/database/packed_name.h"
#include "drawfind/journal/journal_monitor.h"
#include "drawfind/storage/database_file.h"
#include "drawfind/testing/database_view.h"
#include "drawfind/testing/fake_volume.h"
#include "shared/base/text.h"

namespace drawfind {
namespace {

using test::CFakeVolume;
using test::CRecordingUi;
using test::FakeEntry;

constexpr uint32_t kCreate = kUsnReasonFileCreate, kDelete = kUsnReasonFileDelete;
constexpr uint32_t kOld = kUsnReasonRenameOldName, kNew = kUsnReasonRenameNewName;
constexpr uint32_t kClose = kUsnReasonClose;
constexpr uint32_t kDataExtend = kUsnReasonDataExtend;

TEST(JournalDecision, FirstMatchingRowDecides) {
  struct Row {
    uint32_t reason;
    JournalAction action;
  } rows[] = {
      {kCreate | kClose, JournalAction::kAdd},
      {kCreate | kDataExtend | kClose, JournalAction::kAdd},
      {kCreate | kNew | kClose, JournalAction::kAdd},
      {kCreate, JournalAction::kNothing},
      {kCreate | kDelete | kClose, JournalAction::kNothing},
      {kCreate | kDelete, JournalAction::kNothing},
      {kNew | kClose, JournalAction::kAddRenamed},
      {kOld | kNew | kClose, JournalAction::kAddRenamed},
      {kNew, JournalAction::kNothing},
      {kNew | kDelete | kClose, JournalAction::kRemove},  // renamed, then deleted before closing
      {kOld, JournalAction::kRemoveRenamed},
      {kOld | kDataExtend, JournalAction::kRemoveRenamed},
      {kOld | kCreate, JournalAction::kNothing},
      {kDelete | kClose, JournalAction::kRemove},
      {kDelete, JournalAction::kNothing},
      {kDataExtend | kClose, JournalAction::kNothing},
      {kClose, JournalAction::kNothing},
      {0, JournalAction::kNothing},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DecideJournalAction(row.reason), row.action) << std::hex << row.reason;
  }
}

// Records what the monitor tells the window.
class CRecordingView : public CJournalView {
 public:
  bool ChangeConcernsQuery(bool folder, const char16_t* name, size_t length) override {
    if (folder ? !folders : !files) return false;
    asked.push_back(base::Utf16ToUtf8(std::u16string(name, length)));
    return std::u16string(name, length).find(query) != std::u16string::npos;
  }
  void PostSearch() override { ++searches; }
  void PostRedraw() override { ++redraws; }

  bool folders = true, files = true;
  std::u16string query = u"plan";
  std::vector<std::string> asked;
  int searches = 0;
  int redraws = 0;
};

std::vector<FakeEntry> Tree() {
  return {{5, 5, true, u"."},
          {0x20, 5, true, u"Work"},
          {0x21, 0x20, true, u"Plans"},
          {0x22, 0x21, false, u"a.dwg"},
          {0x23, 0x21, false, u"b.dwg"},
          {0x24, 0x20, false, u"notes.txt"},
          {0x25, 0x20, true, u"Old"},
          {0x26, 0x25, true, u"Deeper"},
          {0x27, 0x26, false, u"deep.dwg"}};
}

struct Fixture {
  CRecordingUi ui;
  CDatabase database{&ui};
  CFakeVolume* volume = nullptr;
  CRecordingView view;

  explicit Fixture(std::vector<FakeEntry> entries = Tree()) {
    auto device = std::make_unique<CFakeVolume>(std::move(entries));
    volume = device.get();
    EXPECT_TRUE(database.OpenVolume(u'D', std::move(device)));
    EXPECT_TRUE(database.exts().BuildFromScratch());
    EXPECT_TRUE(database.Scan());
  }
  // The paths the database holds, without the unchanged part of the tree.
  std::vector<std::string> Changed() {
    std::vector<std::string> all = test::DatabasePaths(database), out;
    for (const std::string& path : all) {
      if (path.find("Plans") != std::string::npos || path.find("new") != std::string::npos ||
          path.find("Renamed") != std::string::npos || path.find("Moved") != std::string::npos ||
          path.find(".tmp") != std::string::npos || path.find("a.dwg") != std::string::npos) {
        out.push_back(path);
      }
    }
    return out;
  }
};

struct Step {
  uint32_t reason;
  FakeEntry entry;
};

TEST(JournalApply, RecordSequences) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  } cases[] = {
      {"file created and closed is added once",
       {{kCreate, {0x30, 0x21, false, u"new.dwg"}},
        {kCreate | kDataExtend, {0x30, 0x21, false, u"new.dwg"}},
        {kCreate | kDataExtend | kClose, {0x30, 0x21, false, u"new.dwg"}}},
       {"D:\\Work\\Plans\\", "D:\\Work\\Plans\\a.dwg #34", "D:\\Work\\Plans\\b.dwg #35",
        "D:\\Work\\Plans\\new.dwg #48"}},
      {"temporary file created and deleted before closing leaves nothing",
       {{kCreate, {0x30, 0x21, false, u"x.tmp"}},
        {kCreate | kDelete | kClose, {0x30, 0x21, false, u"x.tmp"}}},
       {"D:\\Work\\Plans\\", "D:\\Work\\Plans\\a.dwg #34", "D:\\Work\\Plans\\b.dwg #35"}},
      {"file renamed a.dwg to c.dwg",
       {{kOld, {0x22, 0x21, false, u"a.dwg"}},
        {kNew, {0x22, 0x21, false, u"c.dwg"}},
        {kNew | kClose, {0x22, 0x21, false, u"c.dwg"}}},
       {"D:\\Work\\Plans\\", "D:\\Work\\Plans\\b.dwg #35", "D:\\Work\\Plans\\c.dwg #34"}},
      {"file renamed and deleted before closing",
       {{kOld, {0x22, 0x21, false, u"a.dwg"}},
        {kNew, {0x22, 0x21, false, u"c.dwg"}},
        {kNew | kDelete | kClose, {0x22, 0x21, false, u"c.dwg"}}},
       {"D:\\Work\\Plans\\", "D:\\Work\\Plans\\b.dwg #35"}},
      {"file deleted",
       {{kDelete | kClose, {0x23, 0x21, false, u"b.dwg"}}},
       {"D:\\Work\\Plans\\", "D:\\Work\\Plans\\a.dwg #34"}},
      {"file moved to another folder",
       {{kOld, {0x22, 0x21, false, u"a.dwg"}}, {kNew | kClose, {0x22, 0x25, false, u"a.dwg"}}},
       {"D:\\Work\\Old\\a.dwg #34", "D:\\Work\\Plans\\", "D:\\Work\\Plans\\b.dwg #35"}},
      {"file in a folder the database does not know is ignored",
       {{kCreate | kClose, {0x31, 0x99, false, u"new.dwg"}}},
       {"D:\\Work\\Plans\\", "D:\\Work\\Plans\\a.dwg #34", "D:\\Work\\Plans\\b.dwg #35"}},
      {"system names are not indexed",
       {{kCreate | kClose, {0x31, 0x21, false, u"$new.dwg"}}},
       {"D:\\Work\\Plans\\", "D:\\Work\\Plans\\a.dwg #34", "D:\\Work\\Plans\\b.dwg #35"}},
      {"folder created, then a file in it",
       {{kCreate | kClose, {0x32, 0x21, true, u"new"}},
        {kCreate | kClose, {0x33, 0x32, false, u"in.dwg"}}},
       {"D:\\Work\\Plans\\", "D:\\Work\\Plans\\a.dwg #34", "D:\\Work\\Plans\\b.dwg #35",
        "D:\\Work\\Plans\\new\\", "D:\\Work\\Plans\\new\\in.dwg #51"}},
      {"folder renamed: its files follow",
       {{kOld, {0x21, 0x20, true, u"Plans"}},
        {kNew, {0x21, 0x20, true, u"Renamed"}},
        {kNew | kClose, {0x21, 0x20, true, u"Renamed"}}},
       {"D:\\Work\\Renamed\\", "D:\\Work\\Renamed\\a.dwg #34", "D:\\Work\\Renamed\\b.dwg #35"}},
      {"folder moved under another folder: files and subfolders follow",
       {{kOld, {0x25, 0x20, true, u"Old"}}, {kNew | kClose, {0x25, 0x21, true, u"Moved"}}},
       {"D:\\Work\\Plans\\", "D:\\Work\\Plans\\Moved\\", "D:\\Work\\Plans\\Moved\\Deeper\\",
        "D:\\Work\\Plans\\Moved\\Deeper\\deep.dwg #39", "D:\\Work\\Plans\\a.dwg #34",
        "D:\\Work\\Plans\\b.dwg #35"}},
      {"folder emptied and deleted",
       {{kDelete | kClose, {0x22, 0x21, false, u"a.dwg"}},
        {kDelete | kClose, {0x23, 0x21, false, u"b.dwg"}},
        {kDelete | kClose, {0x21, 0x20, true, u"Plans"}}},
       {}},
      {"a second create of a known folder does not list it twice",
       {{kCreate | kClose, {0x21, 0x20, true, u"Plans"}}},
       {"D:\\Work\\Plans\\", "D:\\Work\\Plans\\a.dwg #34", "D:\\Work\\Plans\\b.dwg #35"}},
      {"a folder that names itself as parent is ignored",
       {{kCreate | kClose, {0x34, 0x34, true, u"new"}}},
       {"D:\\Work\\Plans\\", "D:\\Work\\Plans\\a.dwg #34", "D:\\Work\\Plans\\b.dwg #35"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    CJournalApplier applier(&f.database, nullptr);
    for (const Step& step : c.steps) {
      const FakeEntry& e = step.entry;
      applier.ApplyRecord(3, e.folder ? kFileAttributeDirectory : 0, step.reason, e.number,
                          e.parent, e.name.data(), static_cast<uint32_t>(e.name.size()));
    }
    EXPECT_EQ(f.Changed(), c.expected) << c.what;
  }
}

TEST(JournalApply, RenamedFolderMovesItsRecordsAndTheSaveFollows) {
  Fixture f;
  CJournalApplier applier(&f.database, &f.view);
  std::u16string old = u"Plans", renamed = u"Renamed";
  applier.ApplyRecord(3, kFileAttributeDirectory, kOld, 0x21, 0x20, old.data(), 5);
  applier.ApplyRecord(3, kFileAttributeDirectory, kNew | kClose, 0x21, 0x20, renamed.data(), 7);
  EXPECT_EQ(f.view.redraws, 1);
  // The map names the new record, and nothing points at the old one any more.
  const uint8_t* folder = f.database.Folder(f.database.map().Find(MakeKey(3, 0x21))->value);
  EXPECT_EQ(f.database.FolderName(folder), u"Renamed");
  int children = 0;
  f.database.files().ForEach([&](uint8_t* file) {
    if (f.database.FileParent(file) == folder) ++children;
  });
  EXPECT_EQ(children, 2);
  // The changed database saves and loads back to the same paths.
  CWriteMgr out(&f.database.heap());
  CSaveCounts counts;
  ASSERT_TRUE(BuildDatabaseImage(f.database, {2026, 1, 2, 3}, &out, &counts));
  EXPECT_EQ(counts.omittedFolders + counts.omittedFiles, 0u);
  CRecordingUi ui;
  CDatabase loaded(&ui);
  EXPECT_TRUE(loaded.OpenVolume(u'D', std::make_unique<CFakeVolume>()));
  for (uint32_t id = 0; id < f.database.exts().Count(); ++id) {
    std::u16string text = f.database.exts().Text(id);
    ASSERT_EQ(loaded.exts().FindOrAdd(text.data(), static_cast<uint32_t>(text.size())),
              static_cast<int32_t>(id));
  }
  std::string image = out.Bytes();
  ASSERT_EQ(LoadDatabaseImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(), loaded,
                              nullptr),
            LoadOutcome::kLoaded);
  EXPECT_EQ(test::DatabasePaths(loaded), test::DatabasePaths(f.database));
}

TEST(JournalApply, SearchRunsAgainOnlyForChangesTheQueryMatches) {
  struct Case {
    const char* what;
    bool folders, files;
    Step step;
    std::vector<std::string> asked;
    int searches;
  } cases[] = {
      {"matching file",
       true,
       true,
       {kCreate | kClose, {0x30, 0x21, false, u"plan2.dwg"}},
       {"plan2.dwg"},
       1},
      {"file not matching",
       true,
       true,
       {kCreate | kClose, {0x30, 0x21, false, u"x.dwg"}},
       {"x.dwg"},
       0},
      {"files not searched",
       true,
       false,
       {kCreate | kClose, {0x30, 0x21, false, u"plan2.dwg"}},
       {},
       0},
      {"matching folder",
       true,
       true,
       {kCreate | kClose, {0x30, 0x21, true, u"plans2"}},
       {"plans2"},
       1},
      {"folders not searched",
       false,
       true,
       {kCreate | kClose, {0x30, 0x21, true, u"plans2"}},
       {},
       0},
      {"removed file", true, true, {kDelete | kClose, {0x22, 0x21, false, u"a.dwg"}}, {"a.dwg"}, 0},
      {"nothing changed", true, true, {kDelete | kClose, {0x40, 0x21, false, u"plan.dwg"}}, {}, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.view.folders = c.folders;
    f.view.files = c.files;
    CJournalApplier applier(&f.database, &f.view);
    const FakeEntry& e = c.step.entry;
    applier.ApplyRecord(3, e.folder ? kFileAttributeDirectory : 0, c.step.reason, e.number,
                        e.parent, e.name.data(), static_cast<uint32_t>(e.name.size()));
    EXPECT_EQ(f.view.asked, c.asked) << c.what;
    EXPECT_EQ(f.view.searches, c.searches) << c.what;
  }
}

// A burst of matching changes asks the window once; only after it took the request (and while
// it searches) does the next change ask again. Renames ask for one redraw the same way.
TEST(JournalApply, ABurstOfChangesAsksForOneSearchAndOneRedraw) {
  Fixture f;
  CJournalApplier applier(&f.database, &f.view);
  auto add = [&](uint32_t number, const std::u16string& name) {
    applier.ApplyRecord(3, 0, kCreate | kClose, number, 0x21, name.data(),
                        static_cast<uint32_t>(name.size()));
  };
  for (uint32_t i = 0; i < 50; ++i) add(0x100 + i, u"plan" + DecimalText(i) + u".dwg");
  EXPECT_EQ(f.view.searches, 1);
  applier.SearchTaken();
  add(0x200, u"x.dwg");
  EXPECT_EQ(f.view.searches, 1) << "a change the query does not match asks nothing";
  add(0x201, u"plan again.dwg");
  EXPECT_EQ(f.view.searches, 2);

  std::u16string names[] = {u"Plans", u"Renamed", u"Old", u"Older"};
  applier.ApplyRecord(3, kFileAttributeDirectory, kOld, 0x21, 0x20, names[0].data(), 5);
  applier.ApplyRecord(3, kFileAttributeDirectory, kNew | kClose, 0x21, 0x20, names[1].data(), 7);
  applier.ApplyRecord(3, kFileAttributeDirectory, kOld, 0x25, 0x20, names[2].data(), 3);
  applier.ApplyRecord(3, kFileAttributeDirectory, kNew | kClose, 0x25, 0x20, names[3].data(), 5);
  EXPECT_EQ(f.view.redraws, 1);
  applier.RedrawTaken();
  applier.ApplyRecord(3, kFileAttributeDirectory, kOld, 0x25, 0x20, names[3].data(), 5);
  applier.ApplyRecord(3, kFileAttributeDirectory, kNew | kClose, 0x25, 0x20, names[2].data(), 3);
  EXPECT_EQ(f.view.redraws, 2);
}

// Each volume remembers its own renamed folder: the old name read on D: and a new name on E:
// in between do not move D:'s children under E:'s folder.
TEST(JournalApply, RenameMemoryIsKeptPerVolume) {
  CRecordingUi ui;
  CDatabase database(&ui);
  ASSERT_TRUE(database.OpenVolume(u'D', std::make_unique<CFakeVolume>(Tree())));
  ASSERT_TRUE(database.OpenVolume(u'E', std::make_unique<CFakeVolume>(Tree())));
  ASSERT_TRUE(database.exts().BuildFromScratch());
  ASSERT_TRUE(database.Scan());
  CJournalApplier applier(&database, nullptr);
  std::u16string plans = u"Plans", other = u"Other", renamed = u"Renamed";
  applier.ApplyRecord(3, kFileAttributeDirectory, kOld, 0x21, 0x20, plans.data(), 5);
  applier.ApplyRecord(4, kFileAttributeDirectory, kOld, 0x25, 0x20, plans.data(), 5);
  applier.ApplyRecord(4, kFileAttributeDirectory, kNew | kClose, 0x25, 0x20, other.data(), 5);
  applier.ApplyRecord(3, kFileAttributeDirectory, kNew | kClose, 0x21, 0x20, renamed.data(), 7);
  std::vector<std::string> paths = test::DatabasePaths(database);
  auto has = [&](const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
  };
  EXPECT_TRUE(has("D:\\Work\\Renamed\\a.dwg #34")) << ::testing::PrintToString(paths);
  EXPECT_TRUE(has("E:\\Work\\Other\\Deeper\\deep.dwg #39"));
  EXPECT_FALSE(has("E:\\Work\\Other\\a.dwg #34"));
}

TEST(JournalApply, ManyInsertsKeepTheListsSorted) {
  Fixture f;
  CJournalApplier applier(&f.database, nullptr);
  for (uint32_t i = 0; i < 9000; ++i) {
    uint32_t k = i * 7919 % 9000;
    std::u16string name = u"f" + std::u16string(1, u'a' + k % 26) +
                          base::Utf8ToUtf16(std::to_string(k)) + (k % 3 ? u".dwg" : u".dxf");
    ASSERT_TRUE(applier.ApplyRecord(3, 0, kCreate | kClose, 0x1000 + k, 0x21, name.data(),
                                    static_cast<uint32_t>(name.size())));
  }
  EXPECT_EQ(f.database.files().Count(), 9004u);
  const uint8_t* previous = nullptr;
  f.database.files().ForEach([&](uint8_t* file) {
    if (previous) {
      EXPECT_LE(f.database.files().comparator()->Compare(previous, file), 0);
    }
    previous = file;
  });
  for (uint32_t k = 0; k < 9000; k += 2) {
    std::u16string name = u"f" + std::u16string(1, u'a' + k % 26) +
                          base::Utf8ToUtf16(std::to_string(k)) + (k % 3 ? u".dwg" : u".dxf");
    ASSERT_TRUE(applier.ApplyRecord(3, 0, kDelete | kClose, 0x1000 + k, 0x21, name.data(),
                                    static_cast<uint32_t>(name.size())));
  }
  EXPECT_EQ(f.database.files().Count(), 4504u);
}

// --- Reading the journal ------------------------------------------------------------------

TEST(JournalMonitor, CatchUpReadsEverythingAndAPollOneBuffer) {
  Fixture f;
  for (uint32_t i = 0; i < 150; ++i) {
    std::u16string name = u"new file " + base::Utf8ToUtf16(std::to_string(i)) + u".dwg";
    f.volume->Record(kCreate, {0x100 + i, 0x21, false, name});
    f.volume->Record(kCreate | kClose, {0x100 + i, 0x21, false, name});
  }
  ASSERT_GT(f.volume->journal.size(), 3 * kJournalBufferSize);
  {
    CJournalMonitor monitor(&f.database, nullptr);
    EXPECT_TRUE(monitor.CatchUp());
    EXPECT_EQ(f.database.files().Count(), 4u + 150u);
    EXPECT_EQ(f.database.slot(3).nextUsn, f.volume->NextUsn());
    EXPECT_EQ(f.ui.statuses.back(), u"正在更新数据库...");
  }
  Fixture g;
  for (uint32_t i = 0; i < 150; ++i) {
    f.volume->Record(kCreate | kClose,
                     {0x100 + i, 0x21, false, u"x" + base::Utf8ToUtf16(std::to_string(i))});
    g.volume->Record(kCreate | kClose,
                     {0x100 + i, 0x21, false, u"x" + base::Utf8ToUtf16(std::to_string(i))});
  }
  CJournalMonitor monitor(&g.database, &g.view);
  monitor.SetReaderDelay(0, 1);
  monitor.Poll();  // busy until the start-up clears the flags
  monitor.JoinReaders();
  EXPECT_EQ(g.volume->reads, 0);
  g.database.slot(3).monitorBusy = false;
  size_t before = g.database.files().Count();
  monitor.Poll();
  monitor.JoinReaders();
  EXPECT_EQ(g.volume->reads, 1);
  size_t afterOne = g.database.files().Count();
  EXPECT_GT(afterOne, before);
  EXPECT_LT(afterOne, before + 150);
  for (int press = 0; press < 20 && g.database.files().Count() < before + 150; ++press) {
    monitor.Poll();
    monitor.JoinReaders();
  }
  EXPECT_EQ(g.database.files().Count(), before + 150);
  EXPECT_FALSE(g.database.slot(3).monitorBusy);
}

TEST(JournalMonitor, NothingRunsWithMonitoringOff) {
  Fixture f;
  f.volume->Record(kCreate | kClose, {0x30, 0x21, false, u"new.dwg"});
  f.database.slot(3).monitorBusy = false;
  f.database.monitoringOff = true;
  CJournalMonitor monitor(&f.database, nullptr);
  monitor.SetReaderDelay(0, 1);
  monitor.Poll();
  monitor.JoinReaders();
  EXPECT_EQ(f.volume->reads, 0);
}

TEST(JournalMonitor, FailedReadShowsTwoMessagesAndStopsFollowingTheVolume) {
  struct Case {
    uint32_t error;
    const char16_t* name;
    bool recreated;
  } cases[] = {
      {1179, u"ERROR_JOURNAL_NOT_ACTIVE", false},
      {1181, u"ERROR_JOURNAL_ENTRY_DELETED", false},
      {1178, u"ERROR_JOURNAL_DELETE_IN_PROGRESS", true},
      {1, u"ERROR_INVALID_FUNCTION", false},
      {87, u"ERROR_INVALID_PARAMETER", false},
      {5, u"ERROR_UNKNOWN", false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.volume->readError = c.error;
    uint64_t oldId = f.volume->journalId;
    f.database.slot(3).monitorBusy = false;
    CJournalMonitor monitor(&f.database, nullptr);
    monitor.SetReaderDelay(0, 1);
    monitor.Poll();
    monitor.JoinReaders();
    ASSERT_EQ(f.ui.errors.size(), 2u) << c.error;
    EXPECT_EQ(f.ui.errors[0],
              u"D 线程 FSCTL_READ_USN_JOURNAL 错误" + base::Utf8ToUtf16(std::to_string(c.error)));
    EXPECT_EQ(f.ui.errors[1], c.name);
    EXPECT_EQ(f.volume->deletes, c.recreated ? 1 : 0);
    EXPECT_EQ(f.volume->creates, c.recreated ? 1 : 0);
    EXPECT_EQ(f.database.slot(3).journalId, c.recreated ? oldId + 1 : oldId);
    // No further reader, no further messages; a save marks the volume out of date.
    EXPECT_FALSE(f.database.slot(3).journalOpen);
    monitor.Poll();
    monitor.JoinReaders();
    EXPECT_EQ(f.volume->reads, 1);
    CWriteMgr out(&f.database.heap());
    CSaveCounts counts;
    ASSERT_TRUE(BuildDatabaseImage(f.database, {2026, 1, 2, 3}, &out, &counts));
    std::string image = out.Bytes();
    uint64_t storedId;
    std::memcpy(&storedId, image.data() + 44 + 3 + 1, 8);
    EXPECT_EQ(storedId, 0u);
  }
  // The catch-up reports the failure to its caller.
  Fixture f;
  f.volume->readError = 1181;
  CJournalMonitor monitor(&f.database, nullptr);
  EXPECT_FALSE(monitor.CatchUp());
  EXPECT_EQ(f.ui.errors.size(), 2u);
}

}  // namespace
}  // namespace drawfind
