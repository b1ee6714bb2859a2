// The database files through the Win32 side of the platform layer: saving into the marked
// staging pair, promoting it (the staging copies and the mark go), loading back, and the
// messages of a missing extension table.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "drawfind/storage/database_store.h"
#include "drawfind/testing/database_view.h"
#include "drawfind/testing/fake_volume.h"
#include "shared/base/file.h"

namespace drawfind {
namespace {

// Tests the database store against real files in a temporary folder, through the shared file
// layer. A database scanned from a fake volume is saved into the staging pair, promoted, and
// loaded into a second database whose sorted paths must match. After promotion the main files
// exist, and the staging files and the pair mark are gone. A load with no extension table must
// report the Windows error number, and the UTC hour helper must agree with the system clock. SetUp
// makes a fresh folder, and TearDown removes the five files the store may write and then the
// folder.
std::vector<test::FakeEntry> Tree() {
  return {{5, 5, true, u"."},
          {0x20, 5, true, u"图纸"},
          {0x21, 0x20, false, u"平面图.dwg"},
          {0x22, 5, false, u"setup.exe"}};
}

class WindowsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_folder = reinterpret_cast<const char16_t*>(temp);
    // The folder letter comes from the process id modulo 26. For example, pid 1234 gives 12, which
    // is 'm', so processes with different ids often get different folders.
    m_folder += u"dx_storage_" + std::u16string(1, u'a' + GetCurrentProcessId() % 26) + u"\\";
    CreateDirectoryW(reinterpret_cast<const wchar_t*>(m_folder.c_str()), nullptr);
  }
  void TearDown() override {
    // Every file the store may have left is removed first, since RemoveDirectoryW only removes an
    // empty folder.
    for (const char16_t* name :
         {u"ntfsqs.db", u"ext.db", u"ntfsqs_s.db", u"ext_s.db", u"ntfsqs_s.ok"}) {
      base::RemoveFile(m_folder + name);
    }
    RemoveDirectoryW(reinterpret_cast<const wchar_t*>(m_folder.c_str()));
  }
  std::u16string m_folder;
};

TEST_F(WindowsStore, SavePromoteLoad) {
  test::CRecordingUi ui;
  CDatabase saved(&ui);
  ASSERT_TRUE(saved.OpenVolume(u'D', std::make_unique<test::CFakeVolume>(Tree())));
  ASSERT_TRUE(saved.exts().BuildFromScratch());
  ASSERT_TRUE(saved.Scan());
  CDatabaseStore store(m_folder);
  ASSERT_TRUE(store.Save(saved));
  // Save writes only the staging pair, so the main database file does not exist until promotion.
  EXPECT_FALSE(base::FileExists(store.DatabasePath()));
  ASSERT_TRUE(store.PromoteStagingCopies());
  EXPECT_TRUE(base::FileExists(store.DatabasePath()));
  EXPECT_TRUE(base::FileExists(store.ExtPath()));
  EXPECT_FALSE(base::FileExists(store.StagingDatabasePath()));
  EXPECT_FALSE(base::FileExists(store.StagingExtPath()));
  EXPECT_FALSE(base::FileExists(store.PairMarkPath()));

  CDatabase loaded(&ui);
  ASSERT_TRUE(loaded.OpenVolume(u'D', std::make_unique<test::CFakeVolume>(Tree())));
  ASSERT_EQ(store.Load(loaded, nullptr), LoadOutcome::kLoaded);
  // Both path lists are sorted, so they compare equal whatever order the two databases keep their
  // lists in.
  EXPECT_EQ(test::DatabasePaths(loaded), test::DatabasePaths(saved));
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(WindowsStore, MissingExtensionTableShowsTheSystemError) {
  test::CRecordingUi ui;
  CDatabase database(&ui);
  EXPECT_FALSE(CDatabaseStore(m_folder).LoadExtTable(database));
  EXPECT_EQ(ui.errors, std::vector<std::u16string>{u"读扩展名文件失败:2"});
}

// The header's time of writing is the system's UTC time to the hour.
TEST(WindowsClock, CurrentUtcHourIsTheSystemTime) {
  // The clock is read on each side of the call, so a call that crosses an hour boundary still
  // matches one of the two readings.
  SYSTEMTIME before, after;
  GetSystemTime(&before);
  CUtcHour now = CurrentUtcHour();
  GetSystemTime(&after);
  auto same = [&](const SYSTEMTIME& t) {
    return now.year == t.wYear && now.month == t.wMonth && now.day == t.wDay && now.hour == t.wHour;
  };
  EXPECT_TRUE(same(before) || same(after));
}

}  // namespace
}  // namespace drawfind
