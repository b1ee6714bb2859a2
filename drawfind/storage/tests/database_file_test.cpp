/*
 * Tests the database image format and the store built around it. The DatabaseFile and ExtFile
 * tests build databases over fake volumes through Fixture, save them to bytes, and either compare
 * the bytes with ones written by hand or load them into a second Fixture. The StoreTest cases run
 * CDatabaseStore in a fresh temporary folder and check which files exist after a save, a promotion
 * and a load. The last test cuts saves and promotions at every step and at chosen byte counts, and
 * checks that the next two starts load the same whole database.
 */
#include "drawfind/storage/database_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "drawfind/database/packed_name.h"
#include "drawfind/storage/database_store.h"
#include "drawfind/storage/ext_file.h"
#include "drawfind/storage/pair_mark.h"
#include "drawfind/testing/database_view.h"
#include "drawfind/testing/fake_volume.h"
#include "shared/base/file.h"

namespace drawfind {
namespace {

using test::CFakeVolume;
using test::CRecordingUi;
using test::FakeEntry;

// The save time stamped into every image here. The expiry prompt shows it back as the stored time.
constexpr CUtcHour kSavedAt{2026, 12, 12, 16};

// Little-endian bytes as a test writes them out by hand.
class Bytes {
 public:
  Bytes& u8(uint32_t v) { return Put(v, 1); }
  Bytes& u16(uint32_t v) { return Put(v, 2); }
  Bytes& u24(uint32_t v) { return Put(v, 3); }
  Bytes& u32(uint32_t v) { return Put(v, 4); }
  Bytes& u64(uint64_t v) { return Put(v, 8); }
  Bytes& text(const std::string& s) {
    data += s;
    return *this;
  }
  std::string data;

 private:
  // Appends the low n bytes of v, least significant first: u24(0x0800) gives 00 08 00.
  Bytes& Put(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) data.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
};

// A database over fake volumes, scanned as the program scans.
struct Fixture {
  CRecordingUi ui;
  CDatabase database{&ui};
  std::vector<CFakeVolume*> volumes;

  // `change` runs before the volume is opened, so the slot sees the changed journal.
  CFakeVolume* Open(char16_t letter, std::vector<FakeEntry> entries,
                    void (*change)(CFakeVolume&) = nullptr) {
    // The change runs on the device while the fixture still owns it. After OpenVolume the database
    // owns it, and volumes keeps only the raw pointer.
    auto device = std::make_unique<CFakeVolume>(std::move(entries));
    if (change) change(*device);
    CFakeVolume* raw = device.get();
    EXPECT_TRUE(database.OpenVolume(letter, std::move(device)));
    volumes.push_back(raw);
    return raw;
  }
  bool Scan() { return database.Scan(); }
  std::string Save(CSaveCounts* counts = nullptr) {
    CSaveCounts unused;
    CWriteMgr out(&database.heap());
    // Every save uses kSavedAt, so images of the same database compare byte for byte.
    EXPECT_TRUE(BuildDatabaseImage(database, kSavedAt, &out, counts ? counts : &unused));
    return out.Bytes();
  }
  std::string SaveExt() {
    CWriteMgr out(&database.heap());
    EXPECT_TRUE(BuildExtImage(database.exts(), &out));
    return out.Bytes();
  }
};

// Answers the expiry prompt and remembers what it was shown.
class CAnswer : public CExpiryPrompt {
 public:
  explicit CAnswer(bool yes) : m_yes(yes) {}
  bool AskYesNo(const std::u16string& title, const std::u16string& text) override {
    this->title = title;
    this->text = text;
    ++asked;
    return m_yes;
  }
  int asked = 0;
  std::u16string title, text;

 private:
  bool m_yes;
};

LoadOutcome LoadInto(Fixture& target, const std::string& image, const std::string& ext,
                     CExpiryPrompt* prompt = nullptr) {
  // ext.db is loaded first, as at start-up, because the database loader checks extension ids
  // against this table. A table that fails to load fails the test, but the image is still tried.
  EXPECT_TRUE(LoadExtImage(reinterpret_cast<const uint8_t*>(ext.data()), ext.size(),
                           target.database.exts()));
  return LoadDatabaseImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                           target.database, prompt);
}

// Entries are record number, parent number, folder flag and name. Record 5 is the root and its own
// parent. Plans holds a.dwg (0x50), and the root holds b.zz (0x51).
std::vector<FakeEntry> PlanTree() {
  return {{5, 5, true, u"."},        {0x40, 5, true, u"Plan"},      {0x41, 5, true, u"Plans"},
          {0x42, 5, true, u"Plant"}, {0x50, 0x41, false, u"a.dwg"}, {0x51, 5, false, u"b.zz"}};
}

// Extension ids: dwg gets 4, then 295 fillers, so that zz gets 300.
void PrepareExtensions(CExtTable& exts) {
  // The built-ins take ids 0..3, so dwg is the first text added and gets 4.
  ASSERT_TRUE(exts.BuildFromScratch());
  std::u16string dwg = u"dwg";
  ASSERT_EQ(exts.FindOrAdd(dwg.data(), 3), 4);
  for (int i = 5; i < 300; ++i) {
    // The second and third characters fix i modulo 676, so all fillers differ. For example, i = 5
    // gives "faf50".
    std::u16string filler = u"f" + std::u16string(1, u'a' + i / 26 % 26) + char16_t(u'a' + i % 26) +
                            char16_t(u'0' + i % 10) + char16_t(u'0' + i / 100);
    ASSERT_EQ(exts.FindOrAdd(filler.data(), static_cast<uint32_t>(filler.size())), i);
  }
}

TEST(DatabaseFile, SmallTreeIsWrittenByteForByte) {
  Fixture f;
  f.Open(u'D', PlanTree());
  PrepareExtensions(f.database.exts());
  ASSERT_TRUE(f.Scan());
  CSaveCounts counts;
  std::string image = f.Save(&counts);

  // Folder pool: D: 12 bytes at 0, Plan 14 at 12, Plans 15 at 26, Plant 15 at 41.
  Bytes expected;
  // Total size 181, then the offsets of the index (86), the folders (102) and the files (154). 86
  // = 44 header bytes + 26 slot flags + 16 bytes for D:, the one volume in use.
  expected.u32(181).u32(86).u32(102).u32(154);
  // Two magic words, the format version, then 4 folders and 2 files.
  expected.u32(0xD0DBC7E0).u32(0xC7E0D0DB).u32(0x01000001).u32(4).u32(2);
  expected.u16(2026).u16(12).u16(12).u16(16);
  for (int s = 0; s < 26; ++s) {
    // Slot 3 is D:. After its flag come its two stored 64-bit values; the second is the journal
    // position 0x100 that a load puts back (see SaveThenLoadGivesTheSameListsAndMap).
    if (s == 3)
      expected.u8(1).u64(0x1122334455667788).u64(0x100);
    else
      expected.u8(0);
  }
  expected.u32(0).u32(12).u32(26).u32(41);  // index in key order
  // Folder record: key, parent pool offset (none for the root), a 24-bit word holding the shared
  // prefix in its low 10 bits and the stored length above them, then the bytes. Key 0x18000005 is
  // 3 << 27 | 5: slot D, record 5.
  expected.u32(0x18000005).u32(0xFFFFFFFF).u24(2 << 10).text("D:");
  expected.u32(0x18000040).u32(0).u24(4 << 10).text("Plan");   // (P, S) = (0, 4)
  expected.u32(0x18000041).u32(0).u24(4 | 1 << 10).text("s");  // (4, 1)
  expected.u32(0x18000042).u32(0).u24(4 | 1 << 10).text("t");  // (4, 1)
  // The parent is Plans at pool offset 26. Bit 0x100000 of the 24-bit word announces a one-byte
  // extension id, here dwg's 4. In the next record, 0x200000 announces a two-byte id, zz's 300.
  expected.u32(0x10000050).u32(26).u24(1 << 10 | 0x100000).text("a").u8(4);
  expected.u32(0x20000051).u32(0).u24(1 << 10 | 0x200000).text("b").u16(300);  // two-byte id
  EXPECT_EQ(image, expected.data);
  EXPECT_EQ(counts.folders, 4u);
  EXPECT_EQ(counts.files, 2u);
}

TEST(DatabaseFile, HeaderGrowsBySixteenBytesPerVolumeInUse) {
  Fixture f;
  f.Open(u'D', PlanTree());
  f.Open(u'E', {{5, 5, true, u"."}});
  ASSERT_TRUE(f.database.exts().BuildFromScratch());
  ASSERT_TRUE(f.Scan());
  std::string image = f.Save();
  uint32_t indexOffset;
  std::memcpy(&indexOffset, image.data() + 4, 4);
  // One more volume in use adds 16 bytes, so the index moves to 86 + 16 = 102.
  EXPECT_EQ(indexOffset, 102u);
  EXPECT_EQ(image[44 + 3], 1);
  // Flags sit at 44 + slot. D:'s flag is followed by its 16 bytes, so E:'s flag is at 44 + 3 + 17.
  EXPECT_EQ(image[44 + 3 + 17], 1);
}

TEST(DatabaseFile, ExtensionTableIsWrittenInTextOrder) {
  Fixture f;
  ASSERT_TRUE(f.database.exts().BuildFromScratch());
  std::u16string dwg = u"dwg", bak = u"bak";
  f.database.exts().FindOrAdd(dwg.data(), 3);
  f.database.exts().FindOrAdd(bak.data(), 3);
  auto entry = [](uint32_t id, const char* text) {
    Bytes b;
    b.u32(id).u32(0xFFFFFFFD);
    for (const char* c = text; *c; ++c) b.u16(static_cast<uint8_t>(*c));
    b.u16(0);
    return b.data;
  };
  // Six entries: the four built-ins, dwg (4) and bak (5), ordered by text so bak comes first. Each
  // holds 0xFFFFFFFD in the icon slot.
  std::string expected = Bytes().u32(6).data + entry(5, "bak") + entry(0, "cur") + entry(4, "dwg") +
                         entry(1, "exe") + entry(2, "ico") + entry(3, "lnk");
  EXPECT_EQ(f.SaveExt(), expected);
}

// A tree with Chinese names, a name past 256 packed bytes, built-in extensions and enough
// folders to fill several pool pages.
std::vector<FakeEntry> RichTree() {
  std::vector<FakeEntry> entries = {{5, 5, true, u"."},
                                    {0x20, 5, true, u"Work"},
                                    {0x21, 0x20, true, u"图纸"},
                                    {0x22, 0x21, false, u"平面图.dwg"},
                                    {0x23, 0x20, false, u"setup.exe"},
                                    {0x24, 0x20, false, std::u16string(90, u'长') + u".dxf"},
                                    {0x25, 5, false, u"readme"},
                                    {0x26, 5, false, u".profile"}};
  // 700 folders, one in three under the root and the rest under Work, each holding one .dwg file.
  // The four characters after "Project " are a letter and the ones, tens and hundreds digits of i,
  // so no two folder names are equal.
  for (uint64_t i = 0; i < 700; ++i) {
    uint64_t folder = 0x100 + 2 * i;
    entries.push_back(
        {folder, i % 3 ? uint64_t{0x20} : uint64_t{5}, true,
         u"Project " + std::u16string(1, u'A' + i % 26) + std::u16string(1, u'0' + i % 10) +
             std::u16string(1, u'0' + i / 10 % 10) + std::u16string(1, u'0' + i / 100)});
    entries.push_back(
        {folder + 1, folder, false,
         u"plan " + std::u16string(1, u'a' + i % 7) + std::u16string(1, u'0' + i % 10) + u".dwg"});
  }
  return entries;
}

TEST(DatabaseFile, SaveThenLoadGivesTheSameListsAndMap) {
  Fixture f;
  f.Open(u'C', RichTree());
  f.Open(u'E', PlanTree());
  ASSERT_TRUE(f.database.exts().BuildFromScratch());
  ASSERT_TRUE(f.Scan());
  // More than three pool pages, so the round trip covers records spread over several pages.
  ASSERT_GT(f.database.folderPool().PageCount(), 3u);
  // ext is saved too, because loading into g checks extension ids against it.
  std::string image = f.Save(), ext = f.SaveExt();

  Fixture g;
  g.Open(u'C', RichTree());
  g.Open(u'E', PlanTree());
  g.database.slot(2).nextUsn = 0;  // the stored position wins
  ASSERT_EQ(LoadInto(g, image, ext), LoadOutcome::kLoaded);
  EXPECT_EQ(test::DescribeDatabase(g.database, true), test::DescribeDatabase(f.database, true));
  EXPECT_EQ(test::DatabasePaths(g.database), test::DatabasePaths(f.database));
  EXPECT_EQ(g.database.slot(2).nextUsn, 0x100);
  EXPECT_FALSE(g.database.monitoringOff);
  // Built-in extensions get a fresh icon cache.
  EXPECT_NE(std::find(test::DescribeDatabase(g.database, false).begin(),
                      test::DescribeDatabase(g.database, false).end(),
                      "f 98000023 08000020 setup.exe icon -1"),
            test::DescribeDatabase(g.database, false).end());
  // The same database saves to the same bytes.
  EXPECT_EQ(g.Save(), image);
}

// One damaged image per row; every one is refused before anything is added.
struct Damage {
  const char* what;
  void (*apply)(std::string& image);
};

// Writes in host order. The hand-written images are little-endian, so the offsets below assume a
// little-endian host.
void Put32(std::string& image, size_t at, uint32_t value) {
  std::memcpy(image.data() + at, &value, 4);
}

TEST(DatabaseFile, LoaderRefusesDamagedFiles) {
  Fixture f;
  f.Open(u'D', PlanTree());
  PrepareExtensions(f.database.exts());
  ASSERT_TRUE(f.Scan());
  const std::string image = f.Save(), ext = f.SaveExt();
  // Offsets of the small tree (see the byte-exact test): index 86, folders 102, files 154.
  const Damage damages[] = {
      {"truncated", [](std::string& i) { i.pop_back(); }},
      {"truncated with its size", [](std::string& i) { i.pop_back(), Put32(i, 0, 180); }},
      {"shorter than a header", [](std::string& i) { i.resize(69), Put32(i, 0, 69); }},
      {"first magic", [](std::string& i) { Put32(i, 16, 0xD0DBC7E1); }},
      {"second magic", [](std::string& i) { Put32(i, 20, 0); }},
      {"version", [](std::string& i) { Put32(i, 24, 0x01000002); }},
      {"no folders", [](std::string& i) { Put32(i, 28, 0); }},
      {"folder count", [](std::string& i) { Put32(i, 28, 3); }},
      {"file count", [](std::string& i) { Put32(i, 32, 3); }},
      {"index offset", [](std::string& i) { Put32(i, 4, 60); }},
      {"folder offset", [](std::string& i) { Put32(i, 8, 106); }},
      {"file offset", [](std::string& i) { Put32(i, 12, 155); }},
      {"volume entry flag", [](std::string& i) { i[44] = 2; }},
      {"index entry outside the pool", [](std::string& i) { Put32(i, 90, 0x00010000); }},
      {"index entry inside a record", [](std::string& i) { Put32(i, 90, 13); }},
      {"index out of key order", [](std::string& i) { Put32(i, 90, 26), Put32(i, 94, 12); }},
      {"parent outside the pool", [](std::string& i) { Put32(i, 102 + 13 + 4, 0x00050000); }},
      {"folder its own parent", [](std::string& i) { Put32(i, 102 + 13 + 4, 12); }},
      {"parent loop", [](std::string& i) { Put32(i, 102 + 13 + 4, 26), Put32(i, 130 + 4, 12); }},
      {"prefix longer than the name before", [](std::string& i) { i[102 + 8] = 1; }},
      {"name cut in a wide character", [](std::string& i) { i[102 + 11] = '\x81'; }},
      {"folder of a volume not in use", [](std::string& i) { Put32(i, 102, 0x20000005); }},
      {"file parent inside a record", [](std::string& i) { Put32(i, 154 + 4, 27); }},
      {"file parent outside the pool", [](std::string& i) { Put32(i, 154 + 4, 0xFFFFFFFF); }},
      {"extension id outside the table", [](std::string& i) { i[179] = '\xFF', i[180] = '\xFF'; }},
      {"extension width against the flags", [](std::string& i) { Put32(i, 154, 0x20000050); }},
      {"built-in bit without a built-in extension",
       [](std::string& i) { Put32(i, 154, 0x18000050); }},
      {"wide-length bit on a short name", [](std::string& i) { Put32(i, 154, 0x50000050); }},
      {"non-ASCII bit on an ASCII name", [](std::string& i) { Put32(i, 154, 0x90000050); }},
  };
  // Row offsets follow the byte-exact layout. D: is 13 bytes at 102, Plan is at 115 with its
  // parent at 119, and Plans is at 130. File b's two-byte extension id sits at 179 and 180. 69
  // bytes is one short of 44 header bytes plus 26 slot flags.
  for (const Damage& damage : damages) {
    std::string damaged = image;
    damage.apply(damaged);
    // A row that changed nothing would pass as a refusal without testing anything, so each row
    // must change the image.
    ASSERT_NE(damaged, image) << damage.what;
    Fixture g;
    g.Open(u'D', PlanTree());
    EXPECT_EQ(LoadInto(g, damaged, ext), LoadOutcome::kRejected) << damage.what;
    EXPECT_EQ(g.database.folders().Count(), 0u) << damage.what;
    EXPECT_EQ(g.database.files().Count(), 0u) << damage.what;
    EXPECT_EQ(g.database.map().Count(), 0u) << damage.what;
  }
}

TEST(DatabaseFile, NewerJournalAsksAndNoKeepsTheDatabaseWithoutMonitoring) {
  Fixture f;
  f.Open(u'D', PlanTree());
  ASSERT_TRUE(f.database.exts().BuildFromScratch());
  ASSERT_TRUE(f.Scan());
  const std::string image = f.Save(), ext = f.SaveExt();

  struct Case {
    const char* what;
    void (*change)(CFakeVolume& volume);
    bool volumeOpen;
  } cases[] = {
      {"journal recreated", [](CFakeVolume& v) { v.journalId += 1; }, true},
      {"records trimmed past the stored position", [](CFakeVolume& v) { v.firstUsn = 0x101; },
       true},
      {"volume gone", [](CFakeVolume&) {}, false},
  };
  // Each case runs twice. Yes must expire the database, leaving it empty with monitoring on. No
  // must keep all 4 folders but switch monitoring off, which later makes Save write nothing.
  for (const Case& c : cases) {
    for (bool yes : {true, false}) {
      Fixture g;
      // With volumeOpen false, D: stays closed, so the stored slot 3 has no volume at all.
      if (c.volumeOpen) g.Open(u'D', PlanTree(), c.change);
      CAnswer answer(yes);
      LoadOutcome outcome = LoadInto(g, image, ext, &answer);
      EXPECT_EQ(answer.asked, 1) << c.what;
      EXPECT_EQ(answer.title, u"友情更新提醒");
      EXPECT_NE(answer.text.find(u"当前数据库存储时间： 2026年12月12日16时。已经过期！"),
                std::u16string::npos);
      if (yes) {
        EXPECT_EQ(outcome, LoadOutcome::kRebuild) << c.what;
        EXPECT_EQ(g.database.folders().Count(), 0u);
        EXPECT_EQ(g.database.files().Count(), 0u);
        EXPECT_FALSE(g.database.monitoringOff);
      } else {
        EXPECT_EQ(outcome, LoadOutcome::kLoaded) << c.what;
        EXPECT_EQ(g.database.folders().Count(), 4u);
        EXPECT_TRUE(g.database.monitoringOff);
      }
    }
  }
  // A volume in use now that the stored database did not know also expires it.
  Fixture g;
  g.Open(u'D', PlanTree());
  g.Open(u'F', {{5, 5, true, u"."}});
  // No prompt is passed here, and an unknown F: still gives kRebuild.
  EXPECT_EQ(LoadInto(g, image, ext), LoadOutcome::kRebuild);
  // The current journal, with no prompt at all, loads.
  Fixture h;
  h.Open(u'D', PlanTree());
  EXPECT_EQ(LoadInto(h, image, ext), LoadOutcome::kLoaded);
}

// A volume without a journal cannot be brought up to date: a database stored while it had none
// (or while its journal could not be read), or one for a volume that has none now, is scanned
// again without a question, however often that happens.
TEST(DatabaseFile, VolumesWithoutAJournalAreScannedWithoutAsking) {
  auto broken = [](CFakeVolume& v) { v.journalState = CFakeVolume::Journal::kBroken; };
  // Returns the database and ext images of one scan of D:, taken with the given change applied to
  // the volume.
  auto image = [](void (*change)(CFakeVolume&), bool readerFailed) {
    Fixture f;
    f.Open(u'D', PlanTree(), change);
    EXPECT_TRUE(f.database.exts().BuildFromScratch());
    EXPECT_TRUE(f.Scan());
    if (readerFailed) f.database.slot(3).journalOpen = false;  // as a failed journal read leaves it
    return std::pair{f.Save(), f.SaveExt()};
  };
  struct Case {
    const char* what;
    void (*saved)(CFakeVolume&);
    bool readerFailed;
    void (*now)(CFakeVolume&);
  } cases[] = {
      {"no journal then or now", broken, false, broken},
      {"no journal then, one now", broken, false, nullptr},
      {"a journal then, none now", nullptr, false, broken},
      {"the journal could not be read then", nullptr, true, nullptr},
  };
  for (const Case& c : cases) {
    auto [stored, ext] = image(c.saved, c.readerFailed);
    // Two starts from the same image: the refusal must not turn into a question the second time.
    for (int start = 0; start < 2; ++start) {
      Fixture g;
      g.Open(u'D', PlanTree(), c.now);
      CAnswer answer(false);
      // kRejected rather than kRebuild: the caller scans without asking, and monitoring stays on.
      EXPECT_EQ(LoadInto(g, stored, ext, &answer), LoadOutcome::kRejected) << c.what;
      EXPECT_EQ(answer.asked, 0) << c.what;
      EXPECT_FALSE(g.database.monitoringOff) << c.what;
    }
  }
}

TEST(DatabaseFile, SaveLeavesOutWhatCouldNotBeLoadedBack) {
  Fixture f;
  f.Open(u'D', PlanTree());
  ASSERT_TRUE(f.database.exts().BuildFromScratch());
  ASSERT_TRUE(f.Scan());
  CDatabase& db = f.database;
  // Writes a folder record straight into the pool and registers it in the map and the folder list.
  // A parent of 0xEEEEEEEE makes the record its own parent.
  auto addFolder = [&](uint32_t number, uint32_t parentRef, const std::string& name) {
    uint32_t ref;
    uint8_t* record = db.folderPool().Allocate(FolderRecord::Size(name.size()), &ref);
    FolderRecord::Write(record, MakeKey(3, number), parentRef == 0xEEEEEEEE ? ref : parentRef,
                        reinterpret_cast<const uint8_t*>(name.data()), name.size(), false);
    EXPECT_TRUE(db.map().InsertOrReplace(MakeKey(3, number), ref));
    EXPECT_TRUE(db.folders().Insert(record));
    return ref;
  };
  auto addFile = [&](uint32_t number, uint32_t parentRef, const std::string& name) {
    uint8_t* record = db.filePool().Allocate(FileRecord::Size(name.size(), kNoExtension));
    FileRecord::Write(record, number, parentRef, reinterpret_cast<const uint8_t*>(name.data()),
                      name.size(), false, kNoExtension);
    EXPECT_TRUE(db.files().Insert(record));
  };
  uint32_t root = db.map().Find(MakeKey(3, 5))->value;
  // 1100 bytes do not fit the 10-bit length, which holds at most 1023, so this folder and the file
  // below it are left out.
  uint32_t longName = addFolder(0x60, root, std::string(1100, 'L'));  // past 10 bits
  addFile(0x61, longName, "below the long name");
  uint32_t self = addFolder(0x62, 0xEEEEEEEE, "Self");  // its own parent
  addFile(0x63, self, "below itself");
  uint32_t kept = addFolder(0x64, root, "Kept");
  addFile(0x65, kept, "kept file");
  // A second record for Kept's key: the map names only the newer one.
  uint32_t stale = kept;
  // Same key as Kept, so the map now points at Kept renamed. The first record is left stale,
  // together with its files.
  uint32_t renamed = addFolder(0x64, root, "Kept renamed");
  addFile(0x66, stale, "under the stale record");
  (void)renamed;

  CSaveCounts counts;
  std::string image = f.Save(&counts);
  // 3 folders (the long name, Self, the stale Kept) and 4 files (one under the long name, one
  // under Self, two under the stale Kept).
  EXPECT_EQ(counts.omittedFolders, 3u);
  EXPECT_EQ(counts.omittedFiles, 4u);
  Fixture g;
  g.Open(u'D', PlanTree());
  ASSERT_EQ(LoadInto(g, image, f.SaveExt()), LoadOutcome::kLoaded);
  std::vector<std::string> paths = test::DatabasePaths(g.database);
  // Only the valid records come back. The #80 and #81 suffixes are the file record numbers 0x50
  // and 0x51.
  EXPECT_EQ(paths,
            (std::vector<std::string>{"D:\\", "D:\\Kept renamed\\", "D:\\Plan\\", "D:\\Plans\\",
                                      "D:\\Plans\\a.dwg #80", "D:\\Plant\\", "D:\\b.zz #81"}));
}

TEST(DatabaseFile, LoaderNeedsAnEmptyDatabase) {
  Fixture f;
  f.Open(u'D', PlanTree());
  ASSERT_TRUE(f.database.exts().BuildFromScratch());
  ASSERT_TRUE(f.Scan());
  std::string image = f.Save();
  // Loading into a database that already holds the scanned records is refused.
  EXPECT_EQ(LoadDatabaseImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                              f.database, nullptr),
            LoadOutcome::kRejected);
}

TEST(ExtFile, DamagedTablesAreRefused) {
  Fixture f;
  ASSERT_TRUE(f.database.exts().BuildFromScratch());
  std::u16string dwg = u"dwg";
  f.database.exts().FindOrAdd(dwg.data(), 3);
  // good has 5 entries of 16 bytes after the count, 84 bytes in all, sorted cur, dwg, exe, ico,
  // lnk.
  const std::string good = f.SaveExt();
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"count too large", Bytes().u32(1000).data + good.substr(4)},
      {"cut in a text", good.substr(0, good.size() - 3)},
      {"trailing bytes", good + "x"},
      {"id twice",
       [&] {
         std::string b = good;
         // The first entry is cur with id 0. Writing 1 repeats exe's id.
         Put32(b, 4, 1);
         return b;
       }()},
      {"id outside",
       [&] {
         std::string b = good;
         // 9 is not below the entry count 5.
         Put32(b, 4, 9);
         return b;
       }()},
      {"out of order", Bytes().u32(5).data + good.substr(4 + 14) + good.substr(4, 14)},
      {"built-ins missing", Bytes().u32(1).u32(0).u32(0).u16('a').u16(0).data},
  };
  // A count of 1000 cannot fit in 80 bytes. The single entry of text "a" with id 0 parses but
  // lacks the built-ins.
  for (const Case& c : cases) {
    CExtTable table(&f.database.heap());
    EXPECT_FALSE(
        LoadExtImage(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), table))
        << c.what;
    EXPECT_EQ(table.Count(), 0u) << c.what;
  }
  CExtTable table(&f.database.heap());
  ASSERT_TRUE(LoadExtImage(reinterpret_cast<const uint8_t*>(good.data()), good.size(), table));
  EXPECT_EQ(table.Count(), 5u);
  EXPECT_EQ(table.Text(4), u"dwg");
  // The loaded icon is the fixed stored value, -3, not whatever icon the saving table held.
  EXPECT_EQ(table.Icon(4), -3);
}

// --- The files in a folder ------------------------------------------------------------------

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random folder name keeps concurrent runs apart. TearDown removes the folder with
    // everything in it.
    m_folder = std::filesystem::temp_directory_path() /
               ("dx_storage_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }
  // CDatabaseStore appends file names directly, so the folder must end with a separator.
  std::u16string Folder() const { return m_folder.u16string() + u"/"; }
  std::filesystem::path Path(const char* name) const { return m_folder / name; }
  void WriteFile(const char* name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadFile(const char* name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path m_folder;
  CSaveCounts m_counts;
};

TEST_F(StoreTest, SavePromoteLoad) {
  Fixture f;
  f.Open(u'C', RichTree());
  ASSERT_TRUE(f.database.exts().BuildFromScratch());
  ASSERT_TRUE(f.Scan());
  CDatabaseStore store(Folder());
  CSaveCounts counts;
  ASSERT_TRUE(store.Save(f.database, kSavedAt, &counts));
  // Save writes only the staging pair and its mark. A live file appears only after promotion.
  EXPECT_FALSE(std::filesystem::exists(Path("ntfsqs.db")));
  // Read before promotion, because promotion removes the staging copies.
  const std::string staged = ReadFile("ntfsqs_s.db"), stagedExt = ReadFile("ext_s.db");
  EXPECT_EQ(ReadFile("ntfsqs_s.ok").size(), 40u);
  ASSERT_TRUE(store.PromoteStagingCopies());
  EXPECT_EQ(ReadFile("ntfsqs.db"), staged);
  EXPECT_EQ(ReadFile("ext.db"), stagedExt);
  for (const char* gone : {"ntfsqs_s.db", "ext_s.db", "ntfsqs_s.ok"}) {
    EXPECT_FALSE(std::filesystem::exists(Path(gone))) << gone;
  }

  Fixture g;
  g.Open(u'C', RichTree());
  EXPECT_EQ(store.Load(g.database, nullptr), LoadOutcome::kLoaded);
  EXPECT_EQ(test::DescribeDatabase(g.database, true), test::DescribeDatabase(f.database, true));
  // Load shows exactly one status line and no error.
  EXPECT_EQ(g.ui.statuses, std::vector<std::u16string>{u"正在加载数据库..."});
  EXPECT_TRUE(g.ui.errors.empty());
}

// Staging copies are promoted only with a mark that names exactly them.
TEST_F(StoreTest, OnlyAMarkedPairIsPromoted) {
  auto stamp = [](const std::string& bytes) {
    CContentHasher hasher;
    hasher.Add(bytes.data(), bytes.size());
    return hasher.Stamp();
  };
  WriteFile("ntfsqs.db", "live");
  WriteFile("ext.db", "live ext");
  WriteFile("ntfsqs_s.db", "new");
  WriteFile("ntfsqs_s.ok", MakePairMark(stamp("new"), stamp("new ext")));
  CDatabaseStore store(Folder());
  // A missing staging copy counts as a mismatch, so this first call already removes the mark. The
  // next two calls find no mark at all.
  EXPECT_FALSE(store.PromoteStagingCopies()) << "ext_s.db is missing";
  WriteFile("ext_s.db", "new ext, cut");
  EXPECT_FALSE(store.PromoteStagingCopies()) << "ext_s.db is not what the mark says";
  EXPECT_FALSE(std::filesystem::exists(Path("ntfsqs_s.ok"))) << "a mismatched mark goes";
  WriteFile("ext_s.db", "new ext");
  EXPECT_FALSE(store.PromoteStagingCopies()) << "no mark";
  // None of the failed calls touched the live files.
  EXPECT_EQ(ReadFile("ntfsqs.db"), "live");
  EXPECT_EQ(ReadFile("ext.db"), "live ext");
  // A fresh mark naming both copies exactly lets promotion replace both live files and remove the
  // staging copies.
  WriteFile("ntfsqs_s.ok", MakePairMark(stamp("new"), stamp("new ext")));
  EXPECT_TRUE(store.PromoteStagingCopies());
  EXPECT_EQ(ReadFile("ntfsqs.db"), "new");
  EXPECT_EQ(ReadFile("ext.db"), "new ext");
  EXPECT_FALSE(std::filesystem::exists(Path("ntfsqs_s.db")));
}

TEST_F(StoreTest, MissingOrShortFilesFailWithTheirMessages) {
  Fixture f;
  f.Open(u'D', PlanTree());
  CDatabaseStore store(Folder());
  // There is no ntfsqs.db, so Load returns before reading either file and shows nothing.
  EXPECT_EQ(store.Load(f.database, nullptr), LoadOutcome::kRejected);
  EXPECT_TRUE(f.ui.errors.empty()) << "the first start has no files and says nothing";
  // Called directly, a missing ext.db is reported with the error number of its failed open.
  EXPECT_FALSE(store.LoadExtTable(f.database));
  EXPECT_EQ(f.ui.errors, std::vector<std::u16string>{u"读扩展名文件失败:2"});
  f.ui.errors.clear();
  // A missing ntfsqs.db fails to open, and LoadDatabase reports that without a message.
  EXPECT_EQ(store.LoadDatabase(f.database, nullptr), LoadOutcome::kRejected);
  EXPECT_TRUE(f.ui.errors.empty());  // a missing database is no error
  // 69 bytes is below the minimum size, so CWholeFile fails on the size with error 0 and the size
  // message appears.
  WriteFile("ntfsqs.db", std::string(69, 'x'));
  EXPECT_EQ(store.LoadDatabase(f.database, nullptr), LoadOutcome::kRejected);
  EXPECT_EQ(f.ui.errors, std::vector<std::u16string>{u"获取文件大小失败:0"});
}

TEST_F(StoreTest, NothingIsSavedWithMonitoringOffAndAFailedSaveLeavesNoPair) {
  Fixture f;
  f.Open(u'D', PlanTree());
  ASSERT_TRUE(f.database.exts().BuildFromScratch());
  ASSERT_TRUE(f.Scan());
  CSaveCounts counts;
  f.database.monitoringOff = true;
  // With monitoring off, Save returns before building anything, so no staging file appears.
  EXPECT_FALSE(CDatabaseStore(Folder()).Save(f.database, kSavedAt, &counts));
  EXPECT_FALSE(std::filesystem::exists(Path("ntfsqs_s.db")));
  f.database.monitoringOff = false;
  // A complete older pair is there; the new database file cannot take its place (a folder is
  // in the way): the old pair's mark is gone, and nothing is promoted.
  ASSERT_TRUE(CDatabaseStore(Folder()).Save(f.database, kSavedAt, &counts));
  std::filesystem::remove(Path("ntfsqs_s.db"));
  // A folder now sits where the staging database goes, so the next save fails after it has already
  // removed the old mark.
  std::filesystem::create_directory(Path("ntfsqs_s.db"));
  EXPECT_FALSE(CDatabaseStore(Folder()).Save(f.database, kSavedAt, &counts));
  EXPECT_FALSE(std::filesystem::exists(Path("ntfsqs_s.ok")));
  // Without the mark nothing is promoted, and no live database was ever created here.
  EXPECT_FALSE(CDatabaseStore(Folder()).PromoteStagingCopies());
  EXPECT_FALSE(std::filesystem::exists(Path("ntfsqs.db")));
}

// A save, or the promotion at the next start, ended at any point (between files, or part way
// through a file as a full disk or a crash would): the start after it loads either the old or
// the new database, never a damaged or mixed one, and asks nothing.
TEST_F(StoreTest, CuttingASaveOrAPromotionAnywhereLeavesTheOldOrTheNewDatabase) {
  Fixture older;
  older.Open(u'C', PlanTree());
  ASSERT_TRUE(older.database.exts().BuildFromScratch());
  ASSERT_TRUE(older.Scan());
  Fixture newer;
  newer.Open(u'C', RichTree());
  ASSERT_TRUE(newer.database.exts().BuildFromScratch());
  ASSERT_TRUE(newer.Scan());
  const std::vector<std::string> olderPaths = test::DatabasePaths(older.database);
  const std::vector<std::string> newerPaths = test::DatabasePaths(newer.database);
  // A tree on C: as the next start sees it; both databases are current for it.
  auto start = [&](int* prompts) {
    CDatabaseStore store(Folder());
    store.PromoteStagingCopies();
    Fixture next;
    next.Open(u'C', PlanTree());
    CAnswer answer(true);
    LoadOutcome outcome = store.Load(next.database, &answer);
    *prompts += answer.asked;
    return outcome == LoadOutcome::kLoaded ? test::DatabasePaths(next.database)
                                           : std::vector<std::string>{"not loaded"};
  };
  // Every run starts from a folder whose live pair is the older database, saved and promoted.
  auto reset = [&] {
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    CDatabaseStore store(Folder());
    ASSERT_TRUE(store.Save(older.database, kSavedAt, &m_counts));
    ASSERT_TRUE(store.PromoteStagingCopies());
  };
  auto check = [&](const std::string& what) {
    int prompts = 0;
    // Each start must load the older or the newer database, never refuse. The second start must
    // load the same one as the first.
    std::vector<std::string> first = start(&prompts), second = start(&prompts);
    EXPECT_TRUE(first == olderPaths || first == newerPaths) << what;
    EXPECT_EQ(second, first) << what << ": the next start loads the same database";
    EXPECT_EQ(prompts, 0) << what;
  };

  // Cut between files: the save stops before its k-th file operation.
  for (int stopAt = 0;; ++stopAt) {
    reset();
    CDatabaseStore store(Folder());
    int steps = 0;
    // The hook allows stopAt steps and refuses the next one. Example: stopAt 1 removes the old
    // mark and stops before ntfsqs_s.db is written. stopAt 4 passes all four Step calls of
    // SaveSteps, so that save completes and ends the loop.
    store.SetStepHookForTesting([&] { return steps++ < stopAt; });
    bool saved = store.Save(newer.database, kSavedAt, &m_counts);
    check("save stopped before step " + std::to_string(stopAt));
    if (saved) break;
  }
  // Cut part way through a file: the disk takes only so many bytes. The files are written in
  // the order ntfsqs_s.db, ext_s.db, mark (a promotion: ntfsqs.db, ext.db); cuts fall at the
  // start, just after it, in the middle and at the last byte of each.
  CWriteMgr image(&newer.database.heap()), extImage(&newer.database.heap());
  // Built in memory only to learn the byte sizes of the two files.
  ASSERT_TRUE(BuildDatabaseImage(newer.database, kSavedAt, &image, &m_counts));
  ASSERT_TRUE(BuildExtImage(newer.database.exts(), &extImage));
  std::vector<int64_t> budgets;
  int64_t at = 0;
  // Cumulative budgets. With a D-byte database image and an E-byte ext image, cuts fall at 0, 1,
  // D/2 and D-1, then at D, D + 1, D + E/2 and D + E - 1, then likewise into the 40-byte mark.
  for (int64_t size :
       {static_cast<int64_t>(image.Total()), static_cast<int64_t>(extImage.Total()), int64_t{40}}) {
    for (int64_t into : {int64_t{0}, int64_t{1}, size / 2, size - 1}) budgets.push_back(at + into);
    at += size;
  }
  for (int64_t budget : budgets) {
    reset();
    // Limits the bytes this save can write, and is reset to -1 before check runs its starts.
    base::SetWriteBudgetForTesting(budget);
    CDatabaseStore(Folder()).Save(newer.database, kSavedAt, &m_counts);
    base::SetWriteBudgetForTesting(-1);
    check("save cut after " + std::to_string(budget) + " bytes");
  }
  // The promotion of a complete new pair, cut between files and part way through a file.
  for (int stopAt = 0;; ++stopAt) {
    reset();
    ASSERT_TRUE(CDatabaseStore(Folder()).Save(newer.database, kSavedAt, &m_counts));
    CDatabaseStore store(Folder());
    int steps = 0;
    store.SetStepHookForTesting([&] { return steps++ < stopAt; });
    bool promoted = store.PromoteStagingCopies();
    check("promotion stopped before step " + std::to_string(stopAt));
    // The hook counts its calls, refused ones included, so steps <= stopAt means no call was
    // refused and the promotion ran to its end. promoted alone is not enough, because a refused
    // Step can skip the last two removals of staging copies without failing the promotion.
    if (promoted && steps <= stopAt) break;
  }
  for (int64_t budget : budgets) {
    reset();
    // Each promotion run starts from a complete new staging pair beside the older live pair.
    ASSERT_TRUE(CDatabaseStore(Folder()).Save(newer.database, kSavedAt, &m_counts));
    base::SetWriteBudgetForTesting(budget);
    CDatabaseStore(Folder()).PromoteStagingCopies();
    base::SetWriteBudgetForTesting(-1);
    check("promotion cut after " + std::to_string(budget) + " bytes");
  }
}

}  // namespace
}  // namespace drawfind
