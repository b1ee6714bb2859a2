/*
 * Drives CDatabase over fake NTFS volumes and checks what a scan keeps and drops, how folders and
 * files are sorted and linked, and the byte layout of their records. It also checks how the change
 * journal is queried, created or deleted, compaction across two volumes, and the order of status
 * texts. Each volume is opened first and scanned after, so one scan covers all open volumes. The
 * slot and map key of a volume follow its letter: C is 2, D is 3, E is 4, F is 5.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drawfind/database/database.h"
#include "drawfind/testing/fake_volume.h"
#include "drawfind/volume/ntfs_control.h"

namespace drawfind {
namespace {

using test::CFakeVolume;
using Entry = test::FakeEntry;
using Journal = CFakeVolume::Journal;

// A few records per enumeration call, so that the scan has to continue from the returned
// reference.
std::unique_ptr<CFakeVolume> MakeVolume(std::vector<Entry> entries, Journal journal) {
  auto volume = std::make_unique<CFakeVolume>(std::move(entries), journal);
  // Three records per enumeration call make the scan continue from the returned reference many
  // times.
  volume->enumerationBatch = 3;
  return volume;
}

constexpr bool kDir = true, kFile = false;

// Each entry gives a file reference, parent record number, folder flag and name. The expectations
// below show names starting with $, ! or #, except the folder $RECYCLE.BIN, left out, along with
// entries whose parent is never enumerated and the record whose number needs more than 27 bits.
std::vector<Entry> SampleTree() {
  return {
      {0x0005000000000005, 5, kDir, u"."},  // the root names itself
      {0x0001000000000020, 5, kDir, u"Work"},
      {0x0001000000000021, 0x20, kDir, u"Plans"},
      {0x0001000000000022, 0x21, kFile, u"plan.DWG"},
      {0x0001000000000023, 0x21, kFile, u"图纸.dwg"},
      {0x0001000000000024, 5, kFile, u".profile"},
      {0x0001000000000025, 5, kFile, u"$Secure"},
      {0x0001000000000026, 5, kFile, u"!tmp"},
      {0x0001000000000027, 5, kFile, u"#x"},
      {0x0001000000000028, 5, kDir, u"$RECYCLE.BIN"},
      {0x0001000000000029, 0x77, kFile, u"orphan.txt"},  // parent never enumerated
      {0x000100000000002A, 0x78, kDir, u"lost"},         // parent never enumerated
      {0x000100000000002B, 0x2A, kFile, u"in lost.txt"},
      {0x000100000000002C, 0x20, kFile, u"Zeta"},
      {0x000100000000002D, 0x20, kFile, u"alpha.b.c"},
      {0x000100000000002E, 0x20, kDir, u"阿"},
      {0x000100000000002F, 0x20, kDir, u"爱"},
      {0x0001000008000030, 0x20, kFile, u"beyond27bits.txt"},
  };
}

class ScanTest : public ::testing::Test {
 protected:
  // The extension table is built before any scan, because scanned files are given extension ids
  // from it.
  ScanTest() : m_database(&m_ui) { m_database.exts().BuildFromScratch(); }
  // The database takes ownership of the volume; the raw pointer lets a test inspect the fake after
  // the scan.
  CFakeVolume* Open(char16_t letter, Journal journal) {
    auto device = MakeVolume(SampleTree(), journal);
    CFakeVolume* raw = device.get();
    EXPECT_TRUE(m_database.OpenVolume(letter, std::move(device)));
    return raw;
  }
  std::vector<std::u16string> FolderPaths() {
    std::vector<std::u16string> out;
    m_database.folders().ForEach([&](uint8_t* f) { out.push_back(m_database.FolderPath(f)); });
    return out;
  }
  std::vector<std::u16string> FilePaths() {
    std::vector<std::u16string> out;
    m_database.files().ForEach([&](uint8_t* f) {
      // A folder path ends in a backslash, so the file name is simply appended.
      out.push_back(m_database.FolderPath(m_database.FileParent(f)) + m_database.FileName(f));
    });
    return out;
  }
  CSilentInterface m_ui;
  CDatabase m_database;
};

TEST_F(ScanTest, BuildsLinkedSortedListsAndSkipsWhatItShould) {
  Open(u'D', Journal::kActive);
  ASSERT_TRUE(m_database.Scan());
  // Folder order follows the name comparison: "$RECYCLE.BIN" before the root named "D:", "Plans"
  // before "Work", then 阿 before 爱 by pinyin.
  EXPECT_EQ(FolderPaths(),
            (std::vector<std::u16string>{u"D:\\$RECYCLE.BIN\\", u"D:\\", u"D:\\Work\\Plans\\",
                                         u"D:\\Work\\", u"D:\\Work\\阿\\", u"D:\\Work\\爱\\"}));
  // Files are sorted by case-folded name, with ideographs last; "plan.DWG" comes back as
  // "plan.dwg" because the extension text comes from the table in lowercase.
  EXPECT_EQ(FilePaths(), (std::vector<std::u16string>{
                             u"D:\\.profile", u"D:\\Work\\alpha.b.c", u"D:\\Work\\Plans\\plan.dwg",
                             u"D:\\Work\\Zeta", u"D:\\Work\\Plans\\图纸.dwg"}));
  // The root's own entry and the record beyond 27 bits are left out.
  EXPECT_EQ(m_database.SkippedRecords(), 2u);
  // The dropped folder leaves the map too, so the file inside it is dropped as well.
  ASSERT_NE(m_database.map().Find(MakeKey(3, 0x2A)), nullptr);
  // The folder "lost" stays in the map with value kNullRef, while the parent of orphan.txt, never
  // enumerated, has no entry at all.
  EXPECT_EQ(m_database.map().Find(MakeKey(3, 0x2A))->value, kNullRef);
  EXPECT_EQ(m_database.map().Find(MakeKey(3, 0x77)), nullptr);
}

// Only folders whose parent chain reaches the volume root stay: a deep chain stays (deeper than
// the link step remembers per walk), a loop of damaged data and everything below a folder whose
// parent is missing go, with their files.
TEST_F(ScanTest, FoldersThatNeverReachTheRootAreDropped) {
  std::vector<Entry> tree = {{0x0005000000000005, 5, kDir, u"."}};
  std::vector<std::u16string> expected = {u"D:\\"};
  std::u16string path = u"D:\\";
  // Builds a chain of 32 folders from 0x20 to 0x3F, named d32 to d63, each inside the one before.
  for (uint64_t n = 0x20; n < 0x40; ++n) {
    std::u16string name = u"d" + DecimalText(static_cast<long long>(n));
    tree.push_back({0x0001000000000000 | n, n == 0x20 ? 5 : n - 1, kDir, name});
    path += name + u"\\";
    expected.push_back(path);
  }
  // loopA and loopB name each other as parent, so neither reaches the root, and belowLoop goes
  // with them.
  tree.push_back({0x0001000000000050, 0x51, kDir, u"loopA"});
  tree.push_back({0x0001000000000051, 0x50, kDir, u"loopB"});
  tree.push_back({0x0001000000000052, 0x51, kDir, u"belowLoop"});
  // Parent 0x99 never exists, so lost, its subfolders and deep.txt are dropped, while kept.txt in
  // the deepest chain folder stays.
  tree.push_back({0x0001000000000060, 0x99, kDir, u"lost"});
  tree.push_back({0x0001000000000061, 0x60, kDir, u"lostSub"});
  tree.push_back({0x0001000000000062, 0x61, kDir, u"lostSubSub"});
  tree.push_back({0x0001000000000063, 0x62, kFile, u"deep.txt"});
  tree.push_back({0x0001000000000064, 0x3F, kFile, u"kept.txt"});
  ASSERT_TRUE(m_database.OpenVolume(u'D', MakeVolume(tree, Journal::kActive)));
  ASSERT_TRUE(m_database.Scan());
  std::vector<std::u16string> folders = FolderPaths();
  std::sort(folders.begin(), folders.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folders, expected);
  EXPECT_EQ(FilePaths(), std::vector<std::u16string>{path + u"kept.txt"});
}

TEST_F(ScanTest, RecordLayoutsAreByteExact) {
  Open(u'D', Journal::kActive);
  ASSERT_TRUE(m_database.Scan());
  uint8_t* root = nullptr;
  m_database.folders().ForEach([&](uint8_t* f) {
    if (FolderRecord::Key(f) == MakeKey(3, 5)) root = f;
  });
  ASSERT_NE(root, nullptr);
  // The root folder record must match these twelve bytes exactly, and its pool reference must
  // resolve back to the same record.
  const uint8_t expectedRoot[12] = {5, 0, 0, 0x18, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 'D', ':'};
  EXPECT_EQ(std::memcmp(root, expectedRoot, 12), 0);
  EXPECT_EQ(m_database.Folder(m_database.folderPool().ReferenceOf(root)), root);
  uint8_t* plan = nullptr;
  m_database.files().ForEach([&](uint8_t* f) {
    if (FileRecord::RecordNumber(f) == 0x22) plan = f;
  });
  ASSERT_NE(plan, nullptr);
  uint32_t dwg = FileRecord::ExtensionId(plan);
  EXPECT_EQ(m_database.exts().Text(dwg), u"dwg");
  // The flags value carries the record number 0x22 with bit 28 set. Offset 8 holds 4, the four
  // bytes from offset 9 hold "plan", and the byte right after the name holds the extension id.
  EXPECT_EQ(FileRecord::Flags(plan), 0x22u | 1u << 28);
  EXPECT_EQ(plan[8], 4);
  EXPECT_EQ(std::memcmp(plan + 9, "plan", 4), 0);
  EXPECT_EQ(plan[13], dwg);
  uint8_t* parent = m_database.FileParent(plan);
  EXPECT_EQ(m_database.FolderName(parent), u"Plans");
}

TEST_F(ScanTest, JournalCreationFollowsTheQueryError) {
  struct Case {
    Journal journal;
    uint64_t maxSize, delta;
    bool deletes;
  } cases[] = {
      {Journal::kActive, 0, 0, false},
      {Journal::kNotActive, 0x800000, 0x100000, false},
      {Journal::kDeleting, 0x2000000, 0x400000, true},
  };
  for (const Case& c : cases) {
    CSilentInterface ui;
    CDatabase database(&ui);
    auto device = MakeVolume(SampleTree(), c.journal);
    CFakeVolume* fake = device.get();
    const uint64_t firstId = fake->journalId;
    ASSERT_TRUE(database.OpenVolume(u'E', std::move(device)));
    EXPECT_EQ(fake->created.MaximumSize, c.maxSize);
    EXPECT_EQ(fake->created.AllocationDelta, c.delta);
    EXPECT_EQ(fake->deleted.UsnJournalID, c.deletes ? firstId : 0u);
    if (c.deletes) {
      EXPECT_EQ(fake->deleted.DeleteFlags, kUsnDeleteFlagNotify);
    }
    // The slot keeps the values of the final query.
    EXPECT_EQ(database.slot(4).journalId, fake->journalId);
    EXPECT_EQ(database.slot(4).nextUsn, fake->NextUsn());
    EXPECT_EQ(database.slot(4).recordBufferSize, 1024u + 15);
  }
}

TEST_F(ScanTest, AVolumeWithoutAJournalIsStillScannedWhole) {
  CFakeVolume* fake = Open(u'F', Journal::kBroken);
  ASSERT_TRUE(m_database.Scan());
  // Without a journal the slot id stays 0, the fake records INT64_MAX as its highUsn, and all five
  // kept files are still found.
  EXPECT_EQ(m_database.slot(5).journalId, 0u);
  EXPECT_EQ(fake->highUsn, INT64_MAX);
  EXPECT_EQ(m_database.files().Count(), 5u);
}

TEST_F(ScanTest, TwoVolumesAndCompactionKeepEverything) {
  Open(u'D', Journal::kActive);
  Open(u'C', Journal::kActive);
  ASSERT_TRUE(m_database.Scan());
  auto folders = FolderPaths(), files = FilePaths();
  // Two copies of the sample tree give ten files, and among equal names C sorts before D.
  EXPECT_EQ(files.size(), 10u);
  EXPECT_EQ(files[0], u"C:\\.profile");
  // Compaction rewrites the records in list order; both lists must read the same afterwards, and
  // map values must point at the moved records, as the lookup of Work on C shows.
  ASSERT_TRUE(m_database.CompactInListOrder());
  EXPECT_EQ(FolderPaths(), folders);
  EXPECT_EQ(FilePaths(), files);
  // Folders now lie in list order: the first listed folder is at reference 0.
  uint8_t* first = nullptr;
  m_database.folders().ForEach([&](uint8_t* f) { first = first ? first : f; });
  EXPECT_EQ(m_database.folderPool().ReferenceOf(first), 0u);
  MapEntry* work = m_database.map().Find(MakeKey(2, 0x20));
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(m_database.FolderName(m_database.Folder(work->value)), u"Work");
}

TEST_F(ScanTest, StatusTextsAppearInOrder) {
  struct Recorder : CUserInterface {
    void ShowStatus(const std::u16string& t) override { texts.push_back(t); }
    void ShowError(const std::u16string& t) override { texts.push_back(u"error " + t); }
    std::vector<std::u16string> texts;
  } ui;
  CDatabase database(&ui);
  database.exts().BuildFromScratch();
  database.OpenVolume(u'D', MakeVolume(SampleTree(), Journal::kActive));
  ASSERT_TRUE(database.Scan());
  // The status texts come in the order the scan runs: scanning the volume, building the folder
  // database, sorting folders, then sorting files.
  EXPECT_EQ(ui.texts, (std::vector<std::u16string>{
                          u"正在扫描(D)盘，请稍候...", u"正在构建目录数据库，请稍候...",
                          u"正在排序文件夹，请稍候...", u"正在排序文件，请稍候..."}));
}

}  // namespace
}  // namespace drawfind
