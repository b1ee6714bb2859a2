/*
 * Integration tests of CGalleryTree loading a data folder from disk. Each test builds files under
 * a temporary data folder and constructs the tree with a recording event sink. It then calls
 * LoadGalleryTree, and sometimes ReloadGalleryPath, and checks the node tree, what was created or
 * copied on disk, and which events fired. The root folder under the data folder holds the
 * favourites folder, the libraries named in Show.xml and the recently-used list read from
 * RecentlyUse.xml. A one-time migration of legacy favourites records a marker in version.ini. The
 * limits checked include 18 categories per library, 18 favourites folders and nine listed
 * libraries.
 */
#include "gallery/model/gallery_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gallery/model/gallery_paths.h"
#include "gallery/model/profile_file.h"
#include "gallery/model/tests/test_folders.h"
#include "shared/base/file.h"
#include "shared/base/text.h"

namespace gallery {
namespace {

using testing::CTempFolder;
using testing::MakeFolder;
using testing::ReadFile;
using testing::WriteFile;

// Records what the tree asks of the dialog.
class CRecordingEvents : public CGalleryTreeEvents {
 public:
  // Counts and argument lists let the tests assert how often each callback ran and with which
  // node.
  int treeLoaded = 0;
  // One entry per call, so both the value and the number of calls can be checked.
  std::vector<bool> newFolderEnabled;
  int favouritesReloaded = 0;
  std::vector<GalleryNode*> categoriesReloaded;
  std::vector<GalleryNode*> librariesReloaded;

  void OnTreeLoaded() override { ++treeLoaded; }
  void SetNewFolderEnabled(bool enabled) override { newFolderEnabled.push_back(enabled); }
  void OnFavouritesReloaded() override { ++favouritesReloaded; }
  void OnCategoryReloaded(GalleryNode* category) override {
    categoriesReloaded.push_back(category);
  }
  void OnLibraryReloaded(GalleryNode* library) override { librariesReloaded.push_back(library); }
};

std::vector<std::u16string> Names(const std::vector<std::unique_ptr<GalleryNode>>& nodes) {
  std::vector<std::u16string> names;
  for (const auto& node : nodes) names.push_back(node->name);
  return names;
}

// Builds a minimal Show.xml with \r\n line ends and one item element per library name; the names
// are inserted raw, with no escaping.
std::string ShowXml(const std::vector<std::string>& items) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n";
  for (const std::string& item : items) text += "<item>" + item + "</item>\r\n";
  return text + "</root>\r\n";
}

class GalleryTreeTest : public ::testing::Test {
 protected:
  CTempFolder temp;
  // Members are initialised in declaration order, so data, root and favourites are ready before
  // the tree is built, and events exists before the tree takes it.
  std::u16string data = temp.Path();
  std::u16string root = data + u"\\Blocara";
  std::u16string favourites = root + u"\\我的收藏";
  CRecordingEvents events;
  CGalleryTree tree{data, events};

  // Finds a library by its full path under the root, or null when it was not loaded.
  GalleryNode* Library(const std::u16string& name) {
    return FindNodeByPath(tree.Root(), root + u"\\" + name);
  }
};

TEST_F(GalleryTreeTest, EmptyDataFolderGetsFavouritesAndFirstFolder) {
  // Empty data folder: the root and favourites are created, and a first favourites folder is made
  // with the proposed name.
  tree.LoadGalleryTree();
  ASSERT_NE(tree.Root(), nullptr);
  EXPECT_EQ(tree.Root()->name, u"Blocara");
  EXPECT_EQ(tree.Root()->path, root);
  EXPECT_EQ(Names(tree.Root()->dirs), std::vector<std::u16string>{u"我的收藏"});
  GalleryNode* fav = tree.Favourites();
  ASSERT_NE(fav, nullptr);
  EXPECT_EQ(fav->owner, u"Blocara");
  EXPECT_EQ(Names(fav->dirs), std::vector<std::u16string>{u"收藏夹1"});
  EXPECT_EQ(fav->dirs[0]->owner, u"我的收藏");
  EXPECT_TRUE(base::FolderExists(favourites + u"\\收藏夹1"));
  EXPECT_EQ(events.treeLoaded, 1);
  // Below the folder limit the new-folder state is never reported.
  EXPECT_TRUE(events.newFolderEnabled.empty());
  // The migration ran once and left its marker.
  EXPECT_EQ(ReadProfileFileString(root + u"\\version.ini", u"OldGallery", u"UserAdd", u"0", 8),
            u"1");
}

// 25 categories: the first 18 in pronunciation order are taken, and the empty one among them is
// then dropped, leaving 17. This shows the cap is applied before empty categories are removed.
TEST_F(GalleryTreeTest, LibraryKeepsFirst18FoldersInChineseOrderWithBlocks) {
  // 25 categories named by pinyin order a..y through Chinese syllables.
  const char16_t* syllables[] = {u"阿", u"八", u"擦", u"大", u"鹅", u"发", u"嘎", u"哈", u"鸡",
                                 u"卡", u"拉", u"妈", u"拿", u"哦", u"趴", u"七", u"然", u"撒",
                                 u"他", u"挖", u"西", u"压", u"杂", u"庄", u"做"};
  std::u16string library = root + u"\\建筑";
  for (int i = 0; i < 25; ++i) {
    std::u16string category = library + u"\\" + syllables[i];
    MakeFolder(category);
    // Index 3 gets no block, so that category is empty.
    if (i != 3) WriteFile(category + u"\\块.dwg");  // 大 (d) stays empty
  }
  WriteFile(root + u"\\Show.xml", ShowXml({"建筑"}));
  tree.LoadGalleryTree();
  GalleryNode* lib = Library(u"建筑");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->owner, u"Blocara");
  std::vector<std::u16string> expected;
  // Mirrors the rule: take indexes 0 to 17 and skip 3, giving 17 names.
  for (int i = 0; i < 18; ++i) {
    if (i != 3) expected.push_back(syllables[i]);
  }
  EXPECT_EQ(Names(lib->dirs), expected);  // 17: the empty one is dropped
  EXPECT_EQ(lib->dirs[0]->owner, u"建筑");
  EXPECT_EQ(lib->dirs[0]->files[0]->owner, u"阿");
  // Favourites come first on the root, followed by the listed libraries.
  EXPECT_EQ(Names(tree.Root()->dirs), (std::vector<std::u16string>{u"我的收藏", u"建筑"}));
}

// The extension is matched case-insensitively, .dwgx and .txt are ignored, and the name runs up to
// the last dot, so 办公.桌.v2.dwg keeps the name 办公.桌.v2.
TEST_F(GalleryTreeTest, BlocksAreDwgFilesInNameOrderNamedUpToTheLastDot) {
  std::u16string category = root + u"\\家具\\桌子";
  WriteFile(category + u"\\书桌.DWG");
  WriteFile(category + u"\\餐桌.dwg");
  WriteFile(category + u"\\办公.桌.v2.dwg");
  WriteFile(category + u"\\草图.dwgx");
  WriteFile(category + u"\\说明.txt");
  WriteFile(root + u"\\Show.xml", ShowXml({"家具"}));
  tree.LoadGalleryTree();
  GalleryNode* cat = FindNodeByPath(tree.Root(), category);
  ASSERT_NE(cat, nullptr);
  // ban, can, shu
  EXPECT_EQ(Names(cat->files), (std::vector<std::u16string>{u"办公.桌.v2", u"餐桌", u"书桌"}));
  // The path keeps the original upper-case extension.
  EXPECT_EQ(cat->files[2]->path, category + u"\\书桌.DWG");
  EXPECT_EQ(cat->files[0]->type, u"file");
}

TEST_F(GalleryTreeTest, FavouritesFoldersKeepDotsEmptyOnesAndNewestFirst) {
  // Unlike library categories, empty favourites folders are kept, and dots in folder names are not
  // cut.
  MakeFolder(favourites + u"\\空的");
  std::u16string dotted = favourites + u"\\1..门窗";
  WriteFile(dotted + u"\\旧.dwg");
  // Each tick gives the next file a later creation time, so newest-first order is well defined.
  testing::NextCreationTick();
  WriteFile(dotted + u"\\新.dwg");
  testing::NextCreationTick();
  WriteFile(dotted + u"\\中.dwg");
  tree.LoadGalleryTree();
  GalleryNode* fav = tree.Favourites();
  ASSERT_NE(fav, nullptr);
  EXPECT_EQ(Names(fav->dirs), (std::vector<std::u16string>{u"1..门窗", u"空的"}));
  // Written in the order 旧, 新, 中, so newest first gives 中, 新, 旧.
  EXPECT_EQ(Names(fav->dirs[0]->files), (std::vector<std::u16string>{u"中", u"新", u"旧"}));
  EXPECT_EQ(fav->dirs[0]->files[0]->owner, u"1..门窗");
  EXPECT_FALSE(base::FolderExists(favourites + u"\\收藏夹1"));  // folders existed already
}

TEST_F(GalleryTreeTest, AtMost18FavouritesFoldersAndNewFolderDisabled) {
  for (int i = 1; i <= 20; ++i) {
    // Two digits keep text order equal to numeric order: i=7 gives 07 and i=20 gives 20.
    std::u16string number = {static_cast<char16_t>(u'0' + i / 10),
                             static_cast<char16_t>(u'0' + i % 10)};
    MakeFolder(favourites + u"\\f" + number);
  }
  tree.LoadGalleryTree();
  EXPECT_EQ(tree.Favourites()->dirs.size(), 18u);
  EXPECT_EQ(tree.Favourites()->dirs.back()->name, u"f18");  // f19 and f20 are left out
  // Hitting the limit reports the new-folder state exactly once, as disabled.
  EXPECT_EQ(events.newFolderEnabled, std::vector<bool>{false});
}

TEST_F(GalleryTreeTest, ShowListTakesNineDistinctPlainNames) {
  // Duplicates, the empty name, ".." and a name with a separator are skipped, and the first nine
  // distinct valid names are kept, so 癸, the tenth, is left out.
  WriteFile(root + u"\\Show.xml", ShowXml({"甲", "甲", "", "乙", "..", "..\\outside", "丙", "丁",
                                           "戊", "己", "庚", "辛", "壬", "癸"}));
  tree.LoadGalleryTree();
  EXPECT_EQ(Names(tree.Root()->dirs),
            (std::vector<std::u16string>{u"我的收藏", u"甲", u"乙", u"丙", u"丁", u"戊", u"己",
                                         u"庚", u"辛", u"壬"}));
  // Listed libraries get their (empty) folder; unsafe names create nothing.
  EXPECT_TRUE(base::FolderExists(root + u"\\壬"));
  EXPECT_FALSE(base::FolderExists(root + u"\\癸"));
  EXPECT_FALSE(base::FolderExists(data + u"\\outside"));
  EXPECT_TRUE(Library(u"甲")->dirs.empty());
}

TEST_F(GalleryTreeTest, BrokenOrMissingListsYieldNothingButFavourites) {
  // An unclosed list and text that is not markup both yield no entries, yet the load still
  // finishes.
  WriteFile(root + u"\\Show.xml", "<root><item>甲</item>");  // unended
  WriteFile(root + u"\\RecentlyUse.xml", "not markup at all");
  tree.LoadGalleryTree();
  EXPECT_EQ(Names(tree.Root()->dirs), std::vector<std::u16string>{u"我的收藏"});
  EXPECT_TRUE(tree.Root()->files.empty());
  EXPECT_EQ(events.treeLoaded, 1);
}

// Entries are kept only when the file exists and has a .dwg extension in any case; they stay in
// file order, and the element name must match exactly.
TEST_F(GalleryTreeTest, RecentlyUsedKeepsExistingDwgEntriesInFileOrder) {
  std::u16string a = root + u"\\家具\\桌\\a & b.dwg";
  std::u16string b = data + u"\\其他\\B.DWG";
  WriteFile(a);
  WriteFile(b);
  WriteFile(data + u"\\notes.txt");
  std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<root>\r";
  auto item = [&](const std::u16string& path, const std::string& des) {
    text += "<Item path=\"" + base::Utf16ToUtf8(path) + "\" des=\"" + des + "\" />\r";
  };
  item(b, "第一");
  // A missing file, a non-dwg file and an empty path are all skipped.
  item(data + u"\\gone.dwg", "");
  item(data + u"\\notes.txt", "");
  item(u"", "");
  text += "<item path=\"" + base::Utf16ToUtf8(a) + "\" />\r";  // wrong case of the name
  item(a, "x");
  text += "</root>\r";
  // A raw "&" written unchanged: the entry keeps it.
  WriteFile(root + u"\\RecentlyUse.xml", text);
  tree.LoadGalleryTree();
  ASSERT_EQ(tree.Root()->files.size(), 2u);
  // b is first because it is first in the file; its name is the file name without the extension,
  // and owner is the root's name.
  EXPECT_EQ(tree.Root()->files[0]->path, b);
  EXPECT_EQ(tree.Root()->files[0]->name, u"B");
  EXPECT_EQ(tree.Root()->files[0]->des, u"第一");
  EXPECT_EQ(tree.Root()->files[0]->owner, u"Blocara");
  EXPECT_EQ(tree.Root()->files[1]->path, a);
}

// A second full load keeps the same root node but rebuilds everything below it from disk.
TEST_F(GalleryTreeTest, FullLoadAgainReplacesEverythingBelowTheSameRoot) {
  WriteFile(root + u"\\Show.xml", ShowXml({"甲"}));
  tree.LoadGalleryTree();
  GalleryNode* rootBefore = tree.Root();
  WriteFile(root + u"\\Show.xml", ShowXml({"乙"}));
  tree.LoadGalleryTree();
  EXPECT_EQ(tree.Root(), rootBefore);
  EXPECT_EQ(Names(tree.Root()->dirs), (std::vector<std::u16string>{u"我的收藏", u"乙"}));
  EXPECT_EQ(events.treeLoaded, 2);
}

TEST_F(GalleryTreeTest, ReloadFavouritesRebuildsFolders) {
  tree.LoadGalleryTree();
  WriteFile(favourites + u"\\新建\\块.dwg");
  // Passing the favourites folder's name rather than a path reloads only the favourites, firing
  // its own event and no full-load event.
  tree.ReloadGalleryPath(u"我的收藏");
  EXPECT_EQ(Names(tree.Favourites()->dirs), (std::vector<std::u16string>{u"收藏夹1", u"新建"}));
  EXPECT_EQ(tree.Favourites()->dirs[1]->files.size(), 1u);
  EXPECT_EQ(events.favouritesReloaded, 1);
  EXPECT_EQ(events.treeLoaded, 1);
}

TEST_F(GalleryTreeTest, ReloadCategoryAndLibrary) {
  std::u16string library = root + u"\\家具";
  WriteFile(library + u"\\椅子\\a.dwg");
  WriteFile(root + u"\\Show.xml", ShowXml({"家具"}));
  tree.LoadGalleryTree();
  GalleryNode* chairs = FindNodeByPath(tree.Root(), library + u"\\椅子");
  ASSERT_NE(chairs, nullptr);

  WriteFile(library + u"\\椅子\\b.dwg");
  // The same category node is refreshed in place, so the earlier pointer still shows the new
  // block.
  tree.ReloadGalleryPath(library + u"\\椅子");
  EXPECT_EQ(Names(chairs->files), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(events.categoriesReloaded, std::vector<GalleryNode*>{chairs});

  WriteFile(library + u"\\沙发\\c.dwg");
  tree.ReloadGalleryPath(library);
  // A library reload rebuilds the categories in sort order, which puts the new 沙发 before 椅子.
  EXPECT_EQ(Names(Library(u"家具")->dirs), (std::vector<std::u16string>{u"沙发", u"椅子"}));
  EXPECT_EQ(events.librariesReloaded, std::vector<GalleryNode*>{Library(u"家具")});
  EXPECT_EQ(events.treeLoaded, 1);

  // Both the root and a path missing on disk fall back to a full load.
  tree.ReloadGalleryPath(root);  // the root: full load
  EXPECT_EQ(events.treeLoaded, 2);
  tree.ReloadGalleryPath(root + u"\\gone");  // missing on disk: full load
  EXPECT_EQ(events.treeLoaded, 3);
}

TEST_F(GalleryTreeTest, ReloadNewCategoryAndNewLibrary) {
  std::u16string library = root + u"\\家具";
  WriteFile(library + u"\\椅子\\a.dwg");
  WriteFile(root + u"\\Show.xml", ShowXml({"家具"}));
  tree.LoadGalleryTree();

  // A new category without a block is not added, and no event fires.
  MakeFolder(library + u"\\空");  // no block: nothing happens
  tree.ReloadGalleryPath(library + u"\\空");
  EXPECT_EQ(Library(u"家具")->dirs.size(), 1u);
  EXPECT_TRUE(events.librariesReloaded.empty());

  WriteFile(library + u"\\灯\\l.dwg");
  tree.ReloadGalleryPath(library + u"\\灯");
  // A new category is appended at the end rather than sorted in, and its owner is the library.
  EXPECT_EQ(Names(Library(u"家具")->dirs), (std::vector<std::u16string>{u"椅子", u"灯"}));
  EXPECT_EQ(Library(u"家具")->dirs[1]->owner, u"家具");
  EXPECT_EQ(events.librariesReloaded.size(), 1u);

  WriteFile(root + u"\\电气\\开关\\k.dwg");
  tree.ReloadGalleryPath(root + u"\\电气");
  GalleryNode* electric = Library(u"电气");
  ASSERT_NE(electric, nullptr);
  // A new library folder under the root is appended as the root's last child.
  EXPECT_EQ(tree.Root()->dirs.back().get(), electric);
  EXPECT_EQ(Names(electric->dirs), std::vector<std::u16string>{u"开关"});

  // A folder two levels below an unknown folder: nothing.
  WriteFile(root + u"\\未知\\子\\x.dwg");
  // Only a direct child of a known library or of the root is picked up.
  tree.ReloadGalleryPath(root + u"\\未知\\子");
  EXPECT_EQ(Library(u"未知"), nullptr);
  EXPECT_EQ(events.treeLoaded, 1);
}

TEST_F(GalleryTreeTest, NewCategoryIsRefusedAt18) {
  std::u16string library = root + u"\\满";
  for (int i = 0; i < 18; ++i) {
    // 'a'+i names the categories ca to cr, eighteen in all, each with one block.
    WriteFile(library + u"\\c" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u"\\x.dwg");
  }
  WriteFile(root + u"\\Show.xml", ShowXml({"满"}));
  tree.LoadGalleryTree();
  ASSERT_EQ(Library(u"满")->dirs.size(), 18u);
  WriteFile(library + u"\\zz\\x.dwg");
  // The 19th category is refused, so the count stays at 18.
  tree.ReloadGalleryPath(library + u"\\zz");
  EXPECT_EQ(Library(u"满")->dirs.size(), 18u);
}

TEST_F(GalleryTreeTest, RenamedFavouritesFolderRebasesItsBlocks) {
  WriteFile(favourites + u"\\旧名\\门.dwg");
  tree.LoadGalleryTree();
  GalleryNode* folder = tree.Favourites()->dirs[0].get();
  // A dot in a favourites folder name is kept whole, and the block is rebased with its name
  // unchanged.
  ASSERT_TRUE(RenameNode(*folder, u"新.名"));
  EXPECT_EQ(folder->path, favourites + u"\\新.名");
  EXPECT_EQ(folder->files[0]->path, favourites + u"\\新.名\\门.dwg");
  EXPECT_EQ(folder->files[0]->name, u"门");
}

TEST_F(GalleryTreeTest, UnreadableLibraryFolderYieldsNoCategories) {
  // The library's name is taken by a file: it cannot be created or listed.
  WriteFile(root + u"\\文件");
  WriteFile(root + u"\\Show.xml", ShowXml({"文件"}));
  tree.LoadGalleryTree();
  // The library node still exists but has no categories.
  ASSERT_NE(Library(u"文件"), nullptr);
  EXPECT_TRUE(Library(u"文件")->dirs.empty());
}

TEST_F(GalleryTreeTest, LegacyFavouritesAreMigratedOnce) {
  // The legacy folder holds the list of added files and a folder of collected blocks.
  std::u16string legacy = data + u"\\Ovalix\\Magnotile";
  std::u16string sources = data + u"\\旧图";
  WriteFile(sources + u"\\门.dwg", "door");
  WriteFile(sources + u"\\窗.dwg", "window");
  WriteFile(sources + u"\\深.dwg", "deep");
  WriteFile(sources + u"\\反.dwg", "reversed");
  WriteFile(sources + u"\\太深.dwg", "too deep");
  WriteFile(data + u"\\secret.dwg", "secret");
  std::string dir = base::Utf16ToUtf8(sources);
  // Builds one File entry: Name is the block name without its extension, and Path is the folder
  // that holds it.
  auto file = [&dir](const std::string& name) {
    return "<File><Name>" + name + "</Name><Path>" + dir + "</Path></File>";
  };
  WriteFile(legacy + u"\\UserAdd.xml",
            "<root>" + file("门") + "<Folder>" + file("窗") + "  <Folder><Folder>" + file("深") +
                "</Folder></Folder></Folder>" + file("缺") + file("..\\secret") + "<File><Path>" +
                dir + "</Path><Name>反</Name></File>" + "<Folder><Folder><Folder><Folder>" +
                file("太深") + "</Folder></Folder></Folder></Folder></root>");
  // The collected .dwg files in any case go into the first favourites folder with their names and
  // case unchanged; other files are ignored.
  WriteFile(legacy + u"\\MyCollect\\乙.dwg", "b");
  WriteFile(legacy + u"\\MyCollect\\甲.DWG", "a");
  WriteFile(legacy + u"\\MyCollect\\readme.txt");
  tree.LoadGalleryTree();

  std::u16string custom = favourites + u"\\自定义";
  EXPECT_EQ(ReadFile(custom + u"\\门.dwg"), "door");
  EXPECT_EQ(ReadFile(custom + u"\\窗.dwg"), "window");
  EXPECT_EQ(ReadFile(custom + u"\\深.dwg"), "deep");  // three folders deep
  EXPECT_FALSE(base::PathExists(custom + u"\\缺.dwg"));
  EXPECT_EQ(ReadFile(custom + u"\\反.dwg"), "reversed");   // Path before Name
  EXPECT_FALSE(base::PathExists(custom + u"\\太深.dwg"));  // four folders deep
  EXPECT_FALSE(base::PathExists(favourites + u"\\secret.dwg"));
  EXPECT_EQ(ReadFile(favourites + u"\\收藏夹1\\甲.DWG"), "a");
  EXPECT_EQ(ReadFile(favourites + u"\\收藏夹1\\乙.dwg"), "b");
  EXPECT_FALSE(base::PathExists(favourites + u"\\收藏夹1\\readme.txt"));
  // The tree shows the migrated folders.
  EXPECT_EQ(Names(tree.Favourites()->dirs), (std::vector<std::u16string>{u"收藏夹1", u"自定义"}));
  EXPECT_EQ(ReadProfileFileString(root + u"\\version.ini", u"OldGallery", u"UserAdd", u"0", 8),
            u"1");

  // Once only: a second load copies nothing back.
  std::filesystem::remove(testing::Native(custom + u"\\门.dwg"));
  tree.LoadGalleryTree();
  EXPECT_FALSE(base::PathExists(custom + u"\\门.dwg"));
}

TEST_F(GalleryTreeTest, MigrationNeverOverwritesExistingFavourites) {
  // The existing favourite of the same name is kept, not replaced by the legacy copy.
  WriteFile(favourites + u"\\收藏夹1\\甲.dwg", "mine");
  WriteFile(data + u"\\Ovalix\\Magnotile\\MyCollect\\甲.dwg", "old");
  tree.LoadGalleryTree();
  EXPECT_EQ(ReadFile(favourites + u"\\收藏夹1\\甲.dwg"), "mine");
}

}  // namespace
}  // namespace gallery
