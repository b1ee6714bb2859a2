// End to end on real NTFS images: scan and save, change the image with ntfs-3g, then load the
// saved database and follow the journal; the result must equal a fresh scan of the changed
// image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "drawfind/journal/journal_monitor.h"
#include "drawfind/journal/start_up.h"
#include "drawfind/storage/database_store.h"
#include "drawfind/testing/database_view.h"
#include "drawfind/volume/image_volume_device.h"
#include "drawfind/volume/tests/ntfs_scratch.h"
#include "shared/base/text.h"

namespace drawfind {
namespace {

namespace fs = std::filesystem;
using test::CNtfsScratch;

void Touch(const fs::path& path) {
  std::ofstream(path) << "x";
}

// A database with the image as drive D.
struct ImageRun {
  test::CRecordingUi ui;
  CDatabase database{&ui};

  ImageRun() = default;
  explicit ImageRun(const fs::path& image) {
    uint32_t error = 0;
    std::unique_ptr<CVolumeDevice> device =
        OpenImageVolumeDevice(base::Utf8ToUtf16(image.string()), &error);
    EXPECT_TRUE(device) << error;
    if (device) {
      EXPECT_TRUE(database.OpenVolume(u'D', std::move(device)));
    }
  }
  void Scan() {
    ASSERT_TRUE(database.exts().BuildFromScratch());
    ASSERT_TRUE(database.Scan());
  }
  // Every live map entry as "key path".
  std::map<uint32_t, std::string> Map() {
    std::map<uint32_t, std::string> out;
    database.map().ForEach([&](const MapEntry& e) {
      if (e.value != kNullRef)
        out[e.key] = base::Utf16ToUtf8(database.FolderPath(database.Folder(e.value)));
    });
    return out;
  }
};

class ImageCatchUp : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!CNtfsScratch::Available()) GTEST_SKIP() << "mkntfs, ntfs-3g or FUSE not usable here";
    m_folder = fs::temp_directory_path() / ("dx_journal_" + std::to_string(std::random_device{}()));
    fs::create_directories(m_folder);
  }
  void TearDown() override {
    unsetenv("DRAWFIND_IMAGES");
    if (!m_folder.empty()) fs::remove_all(m_folder);
  }
  std::u16string DatabaseFolder() const { return base::Utf8ToUtf16(m_folder.string()) + u"/"; }

  fs::path m_folder;
};

TEST_P(ImageCatchUp, LoadedDatabaseFollowsTheImageToAFreshScan) {
  const bool byPolling = GetParam();
  CNtfsScratch scratch;
  ASSERT_TRUE(scratch.Create(24));
  ASSERT_TRUE(scratch.Mount());
  const fs::path root = scratch.Root();
  fs::create_directories(root / "Work" / "Plans");
  fs::create_directories(root / "Work" / "Old" / "Deeper");
  fs::create_directories(root / "图纸");
  Touch(root / "Work" / "Plans" / "a.dwg");
  Touch(root / "Work" / "Plans" / "b.dwg");
  Touch(root / "Work" / "Old" / "Deeper" / "deep.dwg");
  Touch(root / "Work" / "notes.txt");
  Touch(root / "图纸" / "平面图.dwg");
  ASSERT_TRUE(scratch.Unmount());

  // The program's start-up, on the image through the drive setting: no stored files yet.
  ASSERT_EQ(setenv("DRAWFIND_IMAGES", ("D=" + scratch.Image().string()).c_str(), 1), 0);
  const std::vector<VolumeCandidate> drives = {{u'D', u"NTFS"}};
  CDatabaseStore store(DatabaseFolder());
  {
    ImageRun first;
    CJournalMonitor monitor(&first.database, nullptr);
    ASSERT_EQ(StartUpDatabase(first.database, drives, store, nullptr, monitor),
              StartUpSource::kScanned);
    EXPECT_TRUE(first.database.ready);
    EXPECT_FALSE(first.database.slot(3).monitorBusy);
    ASSERT_TRUE(store.Save(first.database));
  }

  ASSERT_TRUE(scratch.Mount());
  Touch(root / "Work" / "Plans" / "new.dwg");
  fs::create_directories(root / "Work" / "NewDir");
  Touch(root / "Work" / "NewDir" / "in.dwg");
  fs::remove(root / "Work" / "Plans" / "b.dwg");
  fs::rename(root / "Work" / "Plans" / "a.dwg", root / "Work" / "Plans" / "c.dwg");
  fs::rename(root / "Work" / "notes.txt", root / "Work" / "Old" / "notes.txt");
  fs::rename(root / "Work" / "Old", root / "Work" / "Renamed");
  fs::rename(root / "图纸" / "平面图.dwg", root / "Work" / "平面图.dwg");
  Touch(root / "Work" / "temp.dwg");
  ASSERT_TRUE(scratch.Unmount());
  // The journal takes in the temporary file before it goes again.
  { ImageRun look(scratch.Image()); }
  ASSERT_TRUE(scratch.Mount());
  fs::remove(root / "Work" / "temp.dwg");
  ASSERT_TRUE(scratch.Unmount());

  ASSERT_TRUE(store.PromoteStagingCopies());
  ImageRun followed;
  CJournalMonitor monitor(&followed.database, nullptr);
  if (byPolling) {
    followed.database.OpenVolumes(drives);
    ASSERT_EQ(store.Load(followed.database, nullptr), LoadOutcome::kLoaded);
    monitor.SetReaderDelay(0, 1);
    followed.database.slot(3).monitorBusy = false;
    for (int press = 0; press < 10; ++press) {
      monitor.Poll();
      monitor.JoinReaders();
    }
  } else {
    ASSERT_EQ(StartUpDatabase(followed.database, drives, store, nullptr, monitor),
              StartUpSource::kLoaded);
  }
  EXPECT_TRUE(followed.ui.errors.empty());

  ImageRun fresh(scratch.Image());
  fresh.Scan();
  std::vector<std::string> paths = test::DatabasePaths(followed.database);
  EXPECT_EQ(paths, test::DatabasePaths(fresh.database));
  EXPECT_EQ(followed.Map(), fresh.Map());
  std::string all;
  for (const std::string& path : paths) all += path + "\n";
  EXPECT_NE(all.find("D:\\Work\\Renamed\\Deeper\\deep.dwg"), std::string::npos) << all;
  EXPECT_NE(all.find("D:\\Work\\Plans\\c.dwg"), std::string::npos) << all;
  EXPECT_EQ(all.find("temp.dwg"), std::string::npos) << all;
  EXPECT_EQ(all.find("b.dwg"), std::string::npos) << all;

  // Saved again and loaded, the followed database is still the same.
  ASSERT_TRUE(store.Save(followed.database));
  ASSERT_TRUE(store.PromoteStagingCopies());
  ImageRun again(scratch.Image());
  ASSERT_EQ(store.Load(again.database, nullptr), LoadOutcome::kLoaded);
  EXPECT_EQ(test::DatabasePaths(again.database), paths);
}

INSTANTIATE_TEST_SUITE_P(CatchUpOrPoll, ImageCatchUp, ::testing::Bool());

class CAnswer : public CExpiryPrompt {
 public:
  explicit CAnswer(bool yes) : m_yes(yes) {}
  bool AskYesNo(const std::u16string&, const std::u16string& text) override {
    shown.push_back(text);
    return m_yes;
  }
  std::vector<std::u16string> shown;

 private:
  bool m_yes;
};

// A journal made anew since the save (its sidecar deleted): the stored database has expired.
TEST_F(ImageCatchUp, NewJournalAsksAndNoKeepsTheOldDatabaseUnmonitored) {
  CNtfsScratch scratch;
  ASSERT_TRUE(scratch.Create(16));
  ASSERT_TRUE(scratch.Mount());
  fs::create_directories(scratch.Root() / "Work");
  Touch(scratch.Root() / "Work" / "old.dwg");
  ASSERT_TRUE(scratch.Unmount());
  ASSERT_EQ(setenv("DRAWFIND_IMAGES", ("D=" + scratch.Image().string()).c_str(), 1), 0);
  const std::vector<VolumeCandidate> drives = {{u'D', u"NTFS"}};
  CDatabaseStore store(DatabaseFolder());
  {
    ImageRun first;
    CJournalMonitor monitor(&first.database, nullptr);
    ASSERT_EQ(StartUpDatabase(first.database, drives, store, nullptr, monitor),
              StartUpSource::kScanned);
    ASSERT_TRUE(store.Save(first.database));
    ASSERT_TRUE(store.PromoteStagingCopies());
  }
  fs::remove(scratch.Image().string() + ".usnjrnl");
  ASSERT_TRUE(scratch.Mount());
  Touch(scratch.Root() / "Work" / "new.dwg");
  ASSERT_TRUE(scratch.Unmount());

  for (bool yes : {false, true}) {
    ImageRun run;
    CJournalMonitor monitor(&run.database, nullptr);
    CAnswer answer(yes);
    ASSERT_EQ(StartUpDatabase(run.database, drives, store, &answer, monitor),
              yes ? StartUpSource::kScanned : StartUpSource::kLoaded);
    ASSERT_EQ(answer.shown.size(), 1u);
    EXPECT_NE(answer.shown[0].find(u"当前数据库存储时间： "), std::u16string::npos);
    std::string all;
    for (const std::string& path : test::DatabasePaths(run.database)) all += path + "\n";
    EXPECT_EQ(all.find("new.dwg") != std::string::npos, yes) << all;
    EXPECT_NE(all.find("old.dwg"), std::string::npos) << all;
    EXPECT_EQ(run.database.monitoringOff, !yes);
    EXPECT_EQ(run.database.slot(3).monitorBusy, !yes);
    if (!yes) {
      // No reader starts and nothing is saved during this run.
      monitor.Poll();
      monitor.JoinReaders();
      EXPECT_FALSE(store.Save(run.database));
    }
  }
}

}  // namespace
}  // namespace drawfind
