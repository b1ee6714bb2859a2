/*
 * Exercises the favourites operations and the recently-used list against real folders in a
 * temporary directory. The Favourites fixture creates the favourites root node and its folder in
 * SetUp. AddFolder and AddBlock first put the folder or file on disk and then attach a matching
 * node, so each test starts with the disk and the node tree in step. The tests then call an
 * operation and check both node names and paths and what exists on disk, including that refused
 * calls change neither. The RecentlyUsed tests need no fixture; they check entry order, the
 * 500-entry cap on output, the exact file format, and that a failed save keeps the old file.
 */
#include "gallery/model/favourites.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gallery/model/gallery_paths.h"
#include "gallery/model/recently_used.h"
#include "gallery/model/tests/test_folders.h"
#include "shared/base/file.h"
#include "shared/base/text.h"

namespace gallery {
namespace {

using testing::CTempFolder;
using testing::MakeFolder;
using testing::ReadFile;
using testing::WriteFile;

// Collects display names in list order, so a whole child list can be compared with a single
// EXPECT_EQ.
std::vector<std::u16string> Names(const std::vector<std::unique_ptr<GalleryNode>>& nodes) {
  std::vector<std::u16string> names;
  for (const auto& node : nodes) names.push_back(node->name);
  return names;
}

// A favourites node over a real folder, with the folders and blocks given.
class Favourites : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root node is made before its folder exists, and MakeFolder then creates the folder so
    // that the operations under test have a real directory to work in.
    m_node = std::make_unique<GalleryNode>(kRootName, kFavouritesName,
                                           m_temp.Path() + u"\\我的收藏", kTypeFolder);
    MakeFolder(m_node->path);
  }
  // Creates the folder on disk before adding the node, so the node's path always points at an
  // existing folder; the new node's owner is the favourites name.
  GalleryNode& AddFolder(const std::u16string& name) {
    MakeFolder(m_node->path + u"\\" + name);
    // AddChildNode hands ownership to the parent and returns the stored node, so the returned
    // reference stays valid for as long as m_node lives.
    return *AddChildNode(
        *m_node, std::make_unique<GalleryNode>(kFavouritesName, name, m_node->path + u"\\" + name,
                                               kTypeFolder));
  }
  // The block's path is the folder path plus the name plus ".dwg"; for example, folder ...\收藏夹1
  // and name 门 give ...\收藏夹1\门.dwg, and the node's owner is the folder's name.
  GalleryNode& AddBlock(GalleryNode& folder, const std::u16string& name) {
    std::u16string path = folder.path + u"\\" + name + u".dwg";
    WriteFile(path, "dwg");
    return *AddChildNode(folder,
                         std::make_unique<GalleryNode>(folder.name, name, path, kTypeBlock));
  }

  // Declared before m_node, so members are destroyed in reverse order: the node tree goes first
  // and the temporary folder after it.
  CTempFolder m_temp;
  std::unique_ptr<GalleryNode> m_node;
};

// With 1 and 3 taken, 2 is proposed, which shows that gaps are filled rather than the highest
// number being incremented; the name with a space does not count as taken.
TEST_F(Favourites, ProposesTheFirstFreeNumber) {
  EXPECT_EQ(ProposeFavouritesFolderName(*m_node), u"收藏夹1");
  AddFolder(u"收藏夹1");
  AddFolder(u"收藏夹3");
  AddFolder(u"收藏夹 2");  // not the pattern's name
  EXPECT_EQ(ProposeFavouritesFolderName(*m_node), u"收藏夹2");
  AddFolder(u"收藏夹2");
  EXPECT_EQ(ProposeFavouritesFolderName(*m_node), u"收藏夹4");
}

TEST_F(Favourites, CreatesOnlySafeFolderNamesInside) {
  GalleryNode* made = CreateFavouritesFolder(*m_node, u"门窗");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(base::FolderExists(m_node->path + u"\\门窗"));
  EXPECT_EQ(made->owner, kFavouritesName);
  // Each name is refused: a parent reference, a separator, an escape upward, a reserved device
  // name, a trailing dot, an empty name and a colon.
  for (const char16_t* name : {u"..", u"a\\b", u"..\\up", u"CON", u"a.", u"", u"x:y"}) {
    EXPECT_EQ(CreateFavouritesFolder(*m_node, name), nullptr) << base::Utf16ToUtf8(name);
  }
  EXPECT_FALSE(base::FolderExists(m_temp.Path() + u"\\up"));
  EXPECT_EQ(Names(m_node->dirs), (std::vector<std::u16string>{u"门窗"}));
}

TEST_F(Favourites, RenamingAFolderKeepsItsBlocksAndResorts) {
  GalleryNode& first = AddFolder(u"安");
  AddFolder(u"北");
  AddBlock(first, u"门");
  // Order is checked only after an explicit SortFoldersByPath, so the test does not rely on the
  // rename to re-sort.
  ASSERT_TRUE(RenameFavouritesFolder(first, u"张"));
  SortFoldersByPath(*m_node);
  EXPECT_EQ(Names(m_node->dirs), (std::vector<std::u16string>{u"北", u"张"}));
  // The child block's path is rebased onto the new folder name, and the file really moved on disk.
  EXPECT_EQ(first.files[0]->path, m_node->path + u"\\张\\门.dwg");
  EXPECT_TRUE(base::FileExists(first.files[0]->path));
  // Refused renames change nothing.
  EXPECT_FALSE(RenameFavouritesFolder(first, u"北"));      // exists
  EXPECT_FALSE(RenameFavouritesFolder(first, u"..\\外"));  // unsafe
  EXPECT_EQ(first.name, u"张");
  EXPECT_FALSE(base::FolderExists(m_temp.Path() + u"\\外"));
}

TEST_F(Favourites, RenamingABlockKeepsItsExtension) {
  GalleryNode& folder = AddFolder(u"收藏夹1");
  GalleryNode& block = AddBlock(folder, u"门");
  ASSERT_TRUE(RenameFavouriteBlock(block, u"窗"));
  EXPECT_EQ(block.path, folder.path + u"\\窗.dwg");
  EXPECT_TRUE(base::FileExists(block.path));
  // A forward slash is refused like a backslash, and the device name is refused in lower case too.
  EXPECT_FALSE(RenameFavouriteBlock(block, u"a/b"));
  EXPECT_FALSE(RenameFavouriteBlock(block, u"nul"));
  EXPECT_EQ(block.name, u"窗");
}

TEST_F(Favourites, DeletesOnlyTheGivenBlockInsideTheFavourites) {
  GalleryNode& folder = AddFolder(u"收藏夹1");
  GalleryNode& keep = AddBlock(folder, u"甲");
  GalleryNode& gone = AddBlock(folder, u"乙");
  // A block node whose path leads out of the favourites is never deleted.
  WriteFile(m_temp.Path() + u"\\outside.dwg");
  // The path begins inside the favourites but resolves outside it through "..", so the containment
  // check must look at the resolved path.
  GalleryNode& outside = *AddChildNode(
      folder, std::make_unique<GalleryNode>(u"收藏夹1", u"outside",
                                            m_node->path + u"\\..\\outside.dwg", kTypeBlock));
  // The third argument is the favourites root that bounds what may be deleted.
  EXPECT_FALSE(DeleteFavouriteBlock(folder, outside, m_node->path));
  EXPECT_TRUE(base::FileExists(m_temp.Path() + u"\\outside.dwg"));
  // A block of another folder is not this folder's to delete.
  GalleryNode& other = AddFolder(u"收藏夹2");
  GalleryNode& foreign = AddBlock(other, u"丙");
  EXPECT_FALSE(DeleteFavouriteBlock(folder, foreign, m_node->path));
  EXPECT_TRUE(base::FileExists(foreign.path));

  // The path is copied first because the delete removes the node that gone refers to, which leaves
  // the reference dangling.
  std::u16string gonePath = gone.path;
  EXPECT_TRUE(DeleteFavouriteBlock(folder, gone, m_node->path));
  EXPECT_FALSE(base::PathExists(gonePath));
  EXPECT_TRUE(base::FileExists(keep.path));
  // The refused outside node stays in the list, and the remaining nodes keep their insertion
  // order.
  EXPECT_EQ(Names(folder.files), (std::vector<std::u16string>{u"甲", u"outside"}));
}

TEST_F(Favourites, AddingTheSameFileTwiceKeepsOneCopy) {
  GalleryNode& folder = AddFolder(u"收藏夹1");
  WriteFile(m_temp.Path() + u"\\src\\门.dwg", "first");
  WriteFile(m_temp.Path() + u"\\src2\\门.dwg", "second");
  WriteFile(m_temp.Path() + u"\\src\\窗.dwg", "window");
  // Returns how many blocks were added; both sources exist and have distinct names, so the result
  // is 2.
  EXPECT_EQ(AddBlocksToFolder(folder,
                              {m_temp.Path() + u"\\src\\门.dwg", m_temp.Path() + u"\\src\\窗.dwg"}),
            2u);
  // 0 because a block named 门 already exists in the folder and the other source file is missing.
  EXPECT_EQ(AddBlocksToFolder(
                folder, {m_temp.Path() + u"\\src2\\门.dwg", m_temp.Path() + u"\\src\\missing.dwg"}),
            0u);
  // 窗 was added after 门 and is placed in front of it.
  EXPECT_EQ(Names(folder.files), (std::vector<std::u16string>{u"窗", u"门"}));  // newest first
  // The existing copy was not overwritten by the second file of the same name.
  EXPECT_EQ(ReadFile(folder.path + u"\\门.dwg"), "first");
}

// Only a file counts; nested empty folders do not, and a missing path gives false.
TEST_F(Favourites, AnyFileAtAnyDepthCounts) {
  EXPECT_FALSE(HoldsAnyFile(m_node->path));
  MakeFolder(m_node->path + u"\\收藏夹1\\深\\更深");
  EXPECT_FALSE(HoldsAnyFile(m_node->path));
  WriteFile(m_node->path + u"\\收藏夹1\\深\\更深\\a.txt");
  EXPECT_TRUE(HoldsAnyFile(m_node->path));
  EXPECT_FALSE(HoldsAnyFile(m_temp.Path() + u"\\missing"));
}

TEST(RecentlyUsed, WritesTheFileFormatWithAtMost500Entries) {
  GalleryNode root(u"", kRootName, u"C:\\data\\Blocara", kTypeFolder);
  // 600 adds of distinct paths; only the newest 500, numbers 100 to 599, should be written.
  for (int i = 0; i < 600; ++i) {
    GalleryNode block(u"cat", u"b",
                      u"C:\\lib\\a&b\\" + base::Utf8ToUtf16(std::to_string(i)) + u".dwg",
                      kTypeBlock, u"说明");
    EXPECT_TRUE(AddRecentlyUsed(root, block));
  }
  std::string text = FormatRecentlyUsed(root);
  // rfind with position 0 acts as a starts-with check: it returns 0 only if the text begins with
  // this prefix, which fixes the BOM, the declaration, the bare \r line ends, the raw "&" and the
  // newest entry first.
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<root>\r"
                       "<Item path=\"C:\\lib\\a&b\\599.dwg\" des=\"说明\" />\r",
                       0),
            0u);
  EXPECT_NE(text.find("\\100.dwg\""), std::string::npos);  // the 500th newest
  EXPECT_EQ(text.find("\\99.dwg\""), std::string::npos);   // older ones are not written
  // The last 8 characters close the root element, again ending with \r alone.
  EXPECT_EQ(text.substr(text.size() - 8), "</root>\r");
}

TEST(RecentlyUsed, AddsAtTheFrontOnce) {
  GalleryNode root(u"", kRootName, u"C:\\data\\Blocara", kTypeFolder);
  GalleryNode a(u"cat", u"a", u"C:\\lib\\a.dwg", kTypeBlock);
  GalleryNode b(u"cat", u"b", u"C:\\lib\\b.dwg", kTypeBlock);
  EXPECT_TRUE(AddRecentlyUsed(root, a));
  EXPECT_TRUE(AddRecentlyUsed(root, b));
  // Re-adding a known path returns false and does not move it, so the order stays b, a.
  EXPECT_FALSE(AddRecentlyUsed(root, a));
  EXPECT_EQ(Names(root.files), (std::vector<std::u16string>{u"b", u"a"}));
  // The stored entry's owner is the root name, not the "cat" of the node that was passed in.
  EXPECT_EQ(root.files[0]->owner, kRootName);
}

TEST(RecentlyUsed, SavingReplacesTheFileInOneStep) {
  CTempFolder temp;
  std::u16string libraryRoot = temp.Path() + u"\\Blocara";
  MakeFolder(libraryRoot);
  WriteFile(RecentlyUsedPathOf(libraryRoot), "old");
  GalleryNode root(u"", kRootName, libraryRoot, kTypeFolder);
  GalleryNode a(u"cat", u"a", u"C:\\lib\\a.dwg", kTypeBlock);
  AddRecentlyUsed(root, a);
  // A 10-byte budget makes the save fail partway; the file still reading "old" afterwards shows
  // that no truncated file replaces it.
  base::SetWriteBudgetForTesting(10);  // the disk fills half way
  EXPECT_FALSE(SaveRecentlyUsed(root, libraryRoot));
  // The budget is reset so that the second save can succeed.
  base::SetWriteBudgetForTesting(-1);
  EXPECT_EQ(ReadFile(RecentlyUsedPathOf(libraryRoot)), "old");
  EXPECT_TRUE(SaveRecentlyUsed(root, libraryRoot));
  EXPECT_EQ(ReadFile(RecentlyUsedPathOf(libraryRoot)), FormatRecentlyUsed(root));
}

}  // namespace
}  // namespace gallery
