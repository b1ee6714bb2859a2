/*
 * Changes the favourites on disk first and only then mirrors the change in the tree, so a node is
 * added, renamed or removed only after the file-system step succeeds. Every name from the caller
 * passes base::IsSafeName before it is joined onto a path. Deletion also checks that the block
 * lies inside the favourites folder. Folder nodes are owned by the favourites node and block nodes
 * by their folder, through AddChildNode and RemoveChildNode.
 */
#include "gallery/model/favourites.h"

#include <algorithm>
#include <memory>

#include "gallery/model/chinese_collation.h"
#include "gallery/model/gallery_paths.h"
#include "shared/base/file.h"
#include "shared/base/path_check.h"
#include "shared/base/text.h"

namespace gallery {
namespace {

bool HasFolderNamed(const GalleryNode& parent, const std::u16string& name) {
  return std::any_of(
      parent.dirs.begin(), parent.dirs.end(),
      [&](const std::unique_ptr<GalleryNode>& folder) { return folder->name == name; });
}

}  // namespace

std::u16string ProposeFavouritesFolderName(const GalleryNode& favourites) {
  // At most one number per folder is taken, so one of the first size + 1 is free.
  for (size_t number = 1;; ++number) {
    // With folders 收藏夹1 and 收藏夹3 present, 1 is taken and the loop returns 收藏夹2.
    std::u16string name = u"收藏夹" + base::Utf8ToUtf16(std::to_string(number));
    if (!HasFolderNamed(favourites, name)) return name;
  }
}

GalleryNode* CreateFavouritesFolder(GalleryNode& favourites, const std::u16string& name) {
  if (!base::IsSafeName(name)) return nullptr;
  std::u16string path = favourites.path + u"\\" + name;
  // The node is appended at the end of the list, not placed in sorted order. Callers that want
  // order sort afterwards, e.g. with SortFoldersByPath.
  if (!base::CreateFolders(path)) return nullptr;
  return AddChildNode(favourites,
                      std::make_unique<GalleryNode>(kFavouritesName, name, path, kTypeFolder));
}

void SortFoldersByPath(GalleryNode& parent) {
  // stable_sort keeps folders whose paths collate as equal in their current order.
  std::stable_sort(
      parent.dirs.begin(), parent.dirs.end(),
      [](const std::unique_ptr<GalleryNode>& a, const std::unique_ptr<GalleryNode>& b) {
        return CompareNamesChinese(a->path, b->path);
      });
}

bool RenameFavouritesFolder(GalleryNode& folder, const std::u16string& newName) {
  if (folder.parent == nullptr || folder.IsBlock() || !base::IsSafeName(newName)) return false;
  if (!base::RenamePath(folder.path, folder.parent->path + u"\\" + newName)) return false;
  return RenameNode(folder, newName);
}

bool RenameFavouriteBlock(GalleryNode& block, const std::u16string& newName) {
  // The size check guards the substr. For a block at D:\f\门.dwg renamed to 窗, the extension is
  // .dwg and the new file is D:\f\窗.dwg.
  if (block.parent == nullptr || !block.IsBlock() || block.path.size() < 4) return false;
  const std::u16string extension = block.path.substr(block.path.size() - 4);
  if (!base::IsSafeName(newName + extension)) return false;
  if (!base::RenamePath(block.path, block.parent->path + u"\\" + newName + extension)) {
    return false;
  }
  return RenameNode(block, newName);
}

bool DeleteFavouriteBlock(GalleryNode& folder, const GalleryNode& block,
                          const std::u16string& favouritesPath) {
  // Refused unless the block is a block of this very folder, is not the favourites folder itself,
  // and its path lies inside the favourites path.
  if (block.parent != &folder || !block.IsBlock() || block.path == favouritesPath ||
      !base::IsInsideRoot(favouritesPath, block.path)) {
    return false;
  }
  // A file that is already gone still leaves the folder.
  if (!base::RemoveFile(block.path) && base::PathExists(block.path)) return false;
  // RemoveChildNode hands the node back and it is destroyed at the end of this statement. `block`
  // refers to that node, so it must not be used afterwards.
  return RemoveChildNode(folder, block) != nullptr;
}

size_t AddBlocksToFolder(GalleryNode& folder, const std::vector<std::u16string>& files) {
  size_t copied = 0;
  for (const std::u16string& file : files) {
    std::u16string fileName = NameFromPath(file, true);
    if (!base::IsSafeName(fileName)) continue;
    std::u16string target = folder.path + u"\\" + fileName;
    // A failed copy, including one blocked by an existing file of the same name, is skipped and
    // not counted.
    if (!base::CopyFileNoOverwrite(file, target)) continue;
    // atFront puts the newest copy first, in line with the newer-first order that loading gives a
    // favourites folder.
    AddChildNode(
        folder,
        std::make_unique<GalleryNode>(folder.name, NameFromPath(target, false), target, kTypeBlock),
        true);
    ++copied;
  }
  return copied;
}

bool HoldsAnyFile(const std::u16string& folder) {
  std::vector<base::FolderEntry> entries;
  if (!base::ListFolder(folder, &entries)) return false;
  for (const base::FolderEntry& entry : entries) {
    if (entry.isLink) continue;
    // Any entry that is not a folder is a file and ends the search at once. A sub-folder counts
    // only if it holds a file itself, so a tree of empty folders gives false. An unreadable folder
    // counts as empty.
    if (!entry.isFolder || HoldsAnyFile(folder + u"\\" + entry.name)) return true;
  }
  return false;
}

}  // namespace gallery
