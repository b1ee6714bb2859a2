// The database files through the Win32 file layer: saving into the staging copies, promoting
// them with the staging copies kept, loading back, and the messages of a missing extension
// table.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "database_view.h"
#include "drawfind/storage/database_store.h"
#include "fake_volume.h"

namespace drawfind {
namespace {

// Tests the database store against real files in a temporary folder. A database scanned from a
// fake volume is saved, promoted and loaded into a second database, and the two must hold the same
// paths. A load with no extension table must report the Windows error number. The executable
// folder and UTC hour helpers must return plausible values. SetUp makes a fresh folder for each
// fixture test, and TearDown removes the four database files and then the folder.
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
    folder_ = reinterpret_cast<const char16_t*>(temp);
    // The folder letter comes from the process id modulo 26. For example, pid 1234 gives 1234 % 26
    // = 12, which is 'm', so processes with different ids often get different folders.
    folder_ += u"dx_storage_" + std::u16string(1, u'a' + GetCurrentProcessId() % 26) + u"\\";
    CreateDirectoryW(reinterpret_cast<const wchar_t*>(folder_.c_str()), nullptr);
  }
  void TearDown() override {
    // Every file the store may have written is removed first, since RemoveDirectoryW only removes
    // an empty folder.
    for (const char16_t* name : {u"ntfsqs.db", u"ext.db", u"ntfsqs_s.db", u"ext_s.db"}) {
      RemoveStoredFile(folder_ + name);
    }
    RemoveDirectoryW(reinterpret_cast<const wchar_t*>(folder_.c_str()));
  }
  std::u16string folder_;
};

TEST_F(WindowsStore, SavePromoteLoad) {
  test::CRecordingUi ui;
  CDatabase saved(&ui);
  ASSERT_TRUE(saved.OpenVolume(u'D', std::make_unique<test::CFakeVolume>(Tree())));
  ASSERT_TRUE(saved.exts().BuildFromScratch());
  ASSERT_TRUE(saved.Scan());
  CDatabaseStore store(folder_);
  ASSERT_TRUE(store.Save(saved));
  // Save writes only the staging copies, so the main database file does not exist until promotion.
  EXPECT_FALSE(StoredFileExists(store.DatabasePath()));
  ASSERT_TRUE(store.PromoteStagingCopies());
  // With this store, the staging copies are still there after promotion.
  EXPECT_TRUE(StoredFileExists(store.StagingDatabasePath()));
  EXPECT_TRUE(StoredFileExists(store.StagingExtPath()));

  CDatabase loaded(&ui);
  // The second database opens a new volume with the same tree, so equal paths show that the load
  // filled it.
  ASSERT_TRUE(loaded.OpenVolume(u'D', std::make_unique<test::CFakeVolume>(Tree())));
  ASSERT_EQ(store.Load(loaded, nullptr), LoadOutcome::kLoaded);
  EXPECT_EQ(test::DatabasePaths(loaded), test::DatabasePaths(saved));
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(WindowsStore, MissingExtensionTableShowsTheSystemError) {
  test::CRecordingUi ui;
  CDatabase database(&ui);
  EXPECT_FALSE(CDatabaseStore(folder_).LoadExtTable(database));
  // The message ends with the Windows error number, here 2, the error for a file not found.
  EXPECT_EQ(ui.errors, std::vector<std::u16string>{u"读扩展名文件失败:2"});
}

TEST(WindowsFolder, ExecutableFolderEndsWithABackslash) {
  std::u16string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), u'\\');
  CUtcHour now = CurrentUtcHour();
  EXPECT_GE(now.year, 2024);
  EXPECT_LE(now.hour, 23);
}

}  // namespace
}  // namespace drawfind
