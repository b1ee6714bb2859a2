// Applying an edited Show.xml to a loaded tree.
#include "gallery/model/catalogue/show_list.h"

#include <gtest/gtest.h>

#include "gallery/model/gallery_paths.h"
#include "gallery/model/gallery_tree.h"
#include "gallery/model/tests/test_folders.h"
#include "shared/base/file.h"

namespace gallery {
namespace {

using testing::CTempFolder;
using testing::WriteFile;

class CQuietEvents : public CGalleryTreeEvents {
 public:
  void OnTreeLoaded() override {}
  void SetNewFolderEnabled(bool) override {}
  void OnFavouritesReloaded() override {}
  void OnCategoryReloaded(GalleryNode*) override {}
  void OnLibraryReloaded(GalleryNode*) override {}
};

std::string ShowXml(const std::vector<std::string>& items) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n";
  for (const std::string& item : items) text += "<item>" + item + "</item>\r\n";
  return text + "</root>\r\n";
}

std::vector<std::u16string> Names(const GalleryNode& node) {
  std::vector<std::u16string> names;
  for (const auto& child : node.dirs) names.push_back(child->name);
  return names;
}

TEST(ShowList, TheListedLibrariesReplaceTheShownOnesInItsOrder) {
  CTempFolder temp;
  std::u16string root = LibraryRootOf(temp.Path());
  for (const char16_t* library : {u"建筑", u"机械", u"电气"}) {
    WriteFile(root + u"\\" + library + u"\\类1\\a.dwg");
  }
  WriteFile(ShowListPathOf(root), ShowXml({"建筑", "机械"}));
  CQuietEvents events;
  CGalleryTree tree(temp.Path(), events);
  tree.LoadGalleryTree();
  ASSERT_EQ(Names(*tree.Root()), (std::vector<std::u16string>{u"我的收藏", u"建筑", u"机械"}));
  GalleryNode* building = tree.Root()->dirs[1].get();

  // 机械 goes, 电气 and a library not on disk come, 建筑 stays the same node; unsafe,
  // empty and repeated items are passed over, and only nine items are looked at.
  WriteFile(ShowListPathOf(root),
            ShowXml({"电气", "", "..", "我的收藏", "建筑", "电气", "新库", "a\\b", "x", "y", "z"}));
  ApplyShowList(tree);
  EXPECT_EQ(Names(*tree.Root()),
            (std::vector<std::u16string>{u"我的收藏", u"电气", u"建筑", u"新库", u"x"}));
  EXPECT_EQ(tree.Root()->dirs[2].get(), building);
  EXPECT_EQ(tree.Root()->dirs[1]->dirs.size(), 1u);  // read from disk
  EXPECT_TRUE(tree.Root()->dirs[3]->dirs.empty());
  // The listed library that was missing now has its (empty) folder; "y" was the tenth item.
  EXPECT_TRUE(base::FolderExists(root + u"\\新库"));
  EXPECT_FALSE(base::FolderExists(root + u"\\y"));
  EXPECT_FALSE(base::FolderExists(root + u"\\a"));
  // The library no longer listed stays on disk.
  EXPECT_TRUE(base::FolderExists(root + u"\\机械"));
}

TEST(ShowList, WithoutAReadableListOnlyTheFavouritesStay) {
  CTempFolder temp;
  std::u16string root = LibraryRootOf(temp.Path());
  WriteFile(root + u"\\建筑\\类1\\a.dwg");
  WriteFile(ShowListPathOf(root), ShowXml({"建筑"}));
  CQuietEvents events;
  CGalleryTree tree(temp.Path(), events);
  ApplyShowList(tree);  // no tree yet: nothing happens
  EXPECT_EQ(tree.Root(), nullptr);
  tree.LoadGalleryTree();
  WriteFile(ShowListPathOf(root), "<root><item>建筑</item>");
  ApplyShowList(tree);
  EXPECT_EQ(Names(*tree.Root()), (std::vector<std::u16string>{u"我的收藏"}));
}

}  // namespace
}  // namespace gallery
