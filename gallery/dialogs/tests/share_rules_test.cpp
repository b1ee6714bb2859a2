// Sharing the favourites: categories, archive and upload addresses, files to share, and the
// progress bar's moves.
#include "gallery/dialogs/share_rules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "gallery/model/gallery_paths.h"
#include "gallery/model/tests/test_folders.h"

namespace dx {
namespace {

using gallery::GalleryNode;
using gallery::testing::CTempFolder;
using gallery::testing::MakeFolder;
using gallery::testing::Native;
using gallery::testing::WriteFile;

// Adds a library node below `root`, its path built from the root's path, a backslash and the name.
void AddLibrary(GalleryNode& root, const std::u16string& name) {
  gallery::AddChildNode(root, std::make_unique<GalleryNode>(u"Blocara", name, root.path + u"\\" + name,
                                                            gallery::kTypeFolder));
}

// The libraries are added in a set order, and the expected list repeats that order, which shows
// categories keep tree order.
TEST(ShareRulesTest, CategoriesLeaveOutTheFavouritesAndFallBackToOther) {
  GalleryNode root(u"", u"Blocara", u"R", gallery::kTypeFolder);
  EXPECT_EQ(ShareCategories(nullptr), std::vector<std::u16string>{u"其他"});
  AddLibrary(root, gallery::kFavouritesName);
  EXPECT_EQ(ShareCategories(&root), std::vector<std::u16string>{u"其他"});
  AddLibrary(root, u"门窗");
  AddLibrary(root, u"家具");
  EXPECT_EQ(ShareCategories(&root), (std::vector<std::u16string>{u"门窗", u"家具"}));
}

TEST(ShareRulesTest, ArchiveAndUploadAddresses) {
  std::u16string path;
  ASSERT_TRUE(ShareArchivePath(u"D:\\Docs\\Blocara", u"其他", &path));
  EXPECT_EQ(path, u"D:\\Docs\\Blocara\\其他_Share.zip");
  // Each unsafe category makes the archive name unsafe; the check after the loop confirms the
  // failed calls left `path` at its last successful value.
  for (const char16_t* unsafe : {u"..\\x", u"a/b", u"c:"}) {
    EXPECT_FALSE(ShareArchivePath(u"D:\\Docs\\Blocara", unsafe, &path));
  }
  EXPECT_EQ(path, u"D:\\Docs\\Blocara\\其他_Share.zip");
  // The trailing slash of the base is dropped, and the id −1 shows the unsigned conversion.
  EXPECT_EQ(ShareUploadAddress(u"http://h:81/", 42), u"http://h:81/oss/mini_uploadfile?user_id=42");
  EXPECT_EQ(ShareUploadAddress(u"http://h", -1),
            u"http://h/oss/mini_uploadfile?user_id=4294967295");
}

// The favourites first hold only empty folders and then a link to a folder with a file, and the
// check stays false until a real file is written inside.
TEST(ShareRulesTest, OnlyAFileAtSomeDepthCountsAsSomethingToShare) {
  CTempFolder folder;
  const std::u16string favourites = folder.Path() + u"\\我的收藏";
  EXPECT_FALSE(FolderHoldsAnyFile(favourites));
  MakeFolder(favourites + u"\\收藏夹1\\deeper");
  MakeFolder(favourites + u"\\收藏夹2");
  EXPECT_FALSE(FolderHoldsAnyFile(favourites));
  // A link to a folder full of files is not followed.
  WriteFile(folder.Path() + u"\\elsewhere\\x.dwg");
  // std::filesystem::create_directory_symlink throws on failure, which fails this test.
  std::filesystem::create_directory_symlink(Native(folder.Path() + u"\\elsewhere"),
                                            Native(favourites + u"\\link"));
  EXPECT_FALSE(FolderHoldsAnyFile(favourites));
  WriteFile(favourites + u"\\收藏夹1\\deeper\\a.dwg");
  EXPECT_TRUE(FolderHoldsAnyFile(favourites));
}

// Of the 18 ticks, the first shows 5, the sixteenth (index 15) reaches 20, and the rest stay at
// 20.
TEST(ShareProgressTest, CreepsFrom5To20ThenFollowsTheUploadBetween20And90) {
  CShareProgress progress;
  progress.StartCreeping();
  std::vector<int> crept;
  for (int tick = 0; tick < 18; ++tick) crept.push_back(progress.Creep());
  EXPECT_EQ(crept.front(), 5);
  EXPECT_EQ(crept[15], 20);
  EXPECT_EQ(crept.back(), 20);
  // The reports run in time order. The one at 1000 ms is taken and clamped from −15 to 20. The one
  // at 1050 ms is refused, being only 50 ms later. The one at 1100 ms is taken at 50, and the last
  // is clamped from 100 to 90.
  const struct {
    int64_t percent;
    uint64_t ms;
    bool accepted;
    int position;
  } reports[] = {
      {-15, 1000, true, 20}, {50, 1050, false, 20}, {50, 1100, true, 50},
      {85, 1250, true, 85},  {100, 1400, true, 90},
  };
  for (const auto& report : reports) {
    int position = -1;
    EXPECT_EQ(progress.AcceptUpload(report.percent, report.ms, &position), report.accepted)
        << report.ms;
    // The position is checked only for accepted reports, because a refused call does not write it.
    if (report.accepted) {
      EXPECT_EQ(position, report.position) << report.ms;
    }
  }
}

}  // namespace
}  // namespace dx
