/*
 * Unit tests of the GalleryNode tree helpers on an in-memory tree, with no disk access. Folder and
 * Block build owned nodes with a fixed owner. SmallTree builds a root with a library holding two
 * categories and a favourites folder, and keeps raw pointers to the added nodes. These pointers
 * stay valid because each node is owned through unique_ptr in its parent's lists. The tests cover
 * lookup by path, placement into dirs or files, removal by identity, renaming with extension
 * handling, and clearing a subtree.
 */
#include "gallery/model/gallery_node.h"

#include <gtest/gtest.h>

namespace gallery {
namespace {

std::unique_ptr<GalleryNode> Folder(const std::u16string& path, const std::u16string& name) {
  return std::make_unique<GalleryNode>(u"o", name, path, kTypeFolder);
}
std::unique_ptr<GalleryNode> Block(const std::u16string& path, const std::u16string& name) {
  return std::make_unique<GalleryNode>(u"o", name, path, kTypeBlock);
}

// root -> lib (cat1 (a.dwg, b.DWG), cat2), fav
struct SmallTree {
  // The root is held by value; every other node is owned by the root's lists or by its
  // descendants.
  GalleryNode root{u"", u"Blocara", u"D:\\Blocara", kTypeFolder};
  GalleryNode* lib;
  GalleryNode* cat1;
  GalleryNode* cat2;
  GalleryNode* fav;
  GalleryNode* blockA;
  GalleryNode* blockB;
  SmallTree() {
    // lib is added before fav, so the root's dirs are ordered lib then fav.
    lib = AddChildNode(root, Folder(u"D:\\Blocara\\lib", u"lib"));
    fav = AddChildNode(root, Folder(u"D:\\Blocara\\fav", u"fav"));
    cat1 = AddChildNode(*lib, Folder(u"D:\\Blocara\\lib\\cat1", u"cat1"));
    cat2 = AddChildNode(*lib, Folder(u"D:\\Blocara\\lib\\cat2", u"cat2"));
    blockA = AddChildNode(*cat1, Block(u"D:\\Blocara\\lib\\cat1\\a.dwg", u"a"));
    // The upper-case extension is used by the rename test to show that the case is kept.
    blockB = AddChildNode(*cat1, Block(u"D:\\Blocara\\lib\\cat1\\b.DWG", u"b"));
  }
};

TEST(GalleryNode, FindsFoldersDepthFirstButNeverBlocks) {
  SmallTree tree;
  EXPECT_EQ(FindNodeByPath(&tree.root, u"D:\\Blocara"), &tree.root);
  EXPECT_EQ(FindNodeByPath(&tree.root, u"D:\\Blocara\\lib\\cat2"), tree.cat2);
  EXPECT_EQ(FindNodeByPath(&tree.root, u"D:\\Blocara\\fav"), tree.fav);
  // Blocks are never returned, even for their exact path.
  EXPECT_EQ(FindNodeByPath(&tree.root, u"D:\\Blocara\\lib\\cat1\\a.dwg"), nullptr);
  // Matching is case-sensitive, so lower-case letters miss.
  EXPECT_EQ(FindNodeByPath(&tree.root, u"d:\\blocara\\lib"), nullptr);  // exact case
  EXPECT_EQ(FindNodeByPath(nullptr, u"D:\\Blocara"), nullptr);
}

TEST(GalleryNode, AddPlacesByTypeAndAtFrontKeepsOrder) {
  SmallTree tree;
  EXPECT_EQ(tree.blockA->parent, tree.cat1);
  // true puts the node in front, and the existing blocks keep their relative order behind it.
  GalleryNode* front =
      AddChildNode(*tree.cat1, Block(u"D:\\Blocara\\lib\\cat1\\c.dwg", u"c"), true);
  ASSERT_EQ(tree.cat1->files.size(), 3u);
  EXPECT_EQ(tree.cat1->files[0].get(), front);
  EXPECT_EQ(tree.cat1->files[1].get(), tree.blockA);
  EXPECT_EQ(tree.cat1->files[2].get(), tree.blockB);
  // Anything but "file" is a folder.
  auto odd = std::make_unique<GalleryNode>(u"o", u"x", u"D:\\x", u"weird");
  AddChildNode(*tree.cat1, std::move(odd));
  EXPECT_EQ(tree.cat1->dirs.size(), 1u);
}

TEST(GalleryNode, RemoveTakesOutExactlyThatChild) {
  SmallTree tree;
  // A second block with the same display name (other extension).
  GalleryNode* twin = AddChildNode(*tree.cat1, Block(u"D:\\Blocara\\lib\\cat1\\a.DWG", u"a"));
  std::unique_ptr<GalleryNode> removed = RemoveChildNode(*tree.cat1, *twin);
  EXPECT_EQ(removed.get(), twin);
  ASSERT_EQ(tree.cat1->files.size(), 2u);
  EXPECT_EQ(tree.cat1->files[0].get(), tree.blockA);
  // Removing from a parent that does not hold the node yields null.
  EXPECT_EQ(RemoveChildNode(*tree.cat2, *tree.blockA), nullptr);
}

TEST(GalleryNode, RenameBlockKeepsExtension) {
  SmallTree tree;
  // The extension comes from the old path with its case kept, giving .DWG.
  EXPECT_TRUE(RenameNode(*tree.blockB, u"新名字"));
  EXPECT_EQ(tree.blockB->name, u"新名字");
  EXPECT_EQ(tree.blockB->path, u"D:\\Blocara\\lib\\cat1\\新名字.DWG");
  GalleryNode* bare = AddChildNode(*tree.cat1, Block(u"D:\\Blocara\\lib\\cat1\\noext", u"noext"));
  // Here the only dot lies in a folder name, so there is no extension, and the rename is refused
  // just like the one for the bare path.
  GalleryNode* dotted = AddChildNode(*tree.cat1, Block(u"D:\\Blo.cara\\noext", u"noext"));
  EXPECT_FALSE(RenameNode(*bare, u"x"));
  EXPECT_FALSE(RenameNode(*dotted, u"x"));  // the dot is in a folder name
  EXPECT_EQ(bare->name, u"noext");
}

TEST(GalleryNode, RenameFolderRebasesItsBlocksOnly) {
  SmallTree tree;
  AddChildNode(*tree.cat1, Folder(u"D:\\Blocara\\lib\\cat1\\sub", u"sub"));
  // A folder name keeps its dot whole, with no extension handling.
  EXPECT_TRUE(RenameNode(*tree.cat1, u"收藏.夹"));
  EXPECT_EQ(tree.cat1->path, u"D:\\Blocara\\lib\\收藏.夹");
  EXPECT_EQ(tree.blockA->path, u"D:\\Blocara\\lib\\收藏.夹\\a.dwg");
  EXPECT_EQ(tree.blockA->name, u"a");
  // Only direct blocks are rebased; the subfolder's path is left unchanged.
  EXPECT_EQ(tree.cat1->dirs[0]->path, u"D:\\Blocara\\lib\\cat1\\sub");
  // The root cannot be renamed, and a refused rename leaves its name unchanged.
  EXPECT_FALSE(RenameNode(tree.root, u"other"));
  EXPECT_EQ(tree.root.name, u"Blocara");
}

TEST(GalleryNode, DeleteTreeEmptiesBothLists) {
  SmallTree tree;
  // Clears lib's lists but keeps lib itself, so the lookup of a former child fails.
  DeleteNodeTree(*tree.lib);
  EXPECT_TRUE(tree.lib->dirs.empty());
  EXPECT_TRUE(tree.lib->files.empty());
  EXPECT_EQ(FindNodeByPath(&tree.root, u"D:\\Blocara\\lib\\cat1"), nullptr);
}

}  // namespace
}  // namespace gallery
