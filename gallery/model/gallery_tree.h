// CGalleryTree: the in-memory category tree mirrored from the folders below
// the library root, with its full load and partial reloads.
//
// The tree decides what is in it; what is selected on screen belongs to the
// main dialog. Where a load or reload affects the screen, the tree tells the
// dialog through CGalleryTreeEvents and the dialog acts (posts its sidebar
// rebuild, re-selects a button...).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gallery/model/gallery_node.h"

namespace gallery {

inline constexpr size_t kMaxShownLibraries = 9;
inline constexpr size_t kMaxCategories = 18;         // per library
inline constexpr size_t kMaxFavouritesFolders = 18;  // loaded at most

class CGalleryTreeEvents {
 public:
  virtual ~CGalleryTreeEvents() = default;
  // A full load finished: rebuild the sidebar (action 0).
  virtual void OnTreeLoaded() = 0;
  // The favourites hold the maximum number of folders: no new folder.
  virtual void SetNewFolderEnabled(bool enabled) = 0;
  // The favourites folders were rebuilt: select the favourites button.
  virtual void OnFavouritesReloaded() = 0;
  // A category's blocks were rebuilt: re-select its button when it is the
  // selected one and visible (or not in search mode).
  virtual void OnCategoryReloaded(GalleryNode* category) = 0;
  // A library's categories were rebuilt or one was added: re-select its
  // sidebar button under the same rule.
  virtual void OnLibraryReloaded(GalleryNode* library) = 0;
};

class CGalleryTree {
 public:
  // dataFolder: the data folder; the library root is dataFolder\Blocara.
  CGalleryTree(std::u16string dataFolder, CGalleryTreeEvents& events);

  const std::u16string& DataFolder() const { return m_dataFolder; }
  const std::u16string& RootPath() const { return m_rootPath; }
  // Null before the first full load.
  GalleryNode* Root() const { return m_root.get(); }
  GalleryNode* Favourites() const;

  // Rebuilds everything below the root (the root object itself stays).
  void LoadGalleryTree();
  // Rebuilds the part a path names; the word "我的收藏" names the favourites.
  void ReloadGalleryPath(const std::u16string& pathOrFavourites);

 private:
  void LoadRecentlyUsed();
  GalleryNode* EnsureFavouritesNode();
  void LoadFavouritesFolders(GalleryNode& favourites);
  void LoadShownLibraries();
  // Categories of a library: the first 18 sub-folders in Chinese order,
  // without those holding no block.
  void BuildCategories(GalleryNode& library, std::vector<std::u16string> folders);
  void AddSortedBlocks(GalleryNode& folder, const std::u16string& owner);

  std::u16string m_dataFolder;
  std::u16string m_rootPath;
  CGalleryTreeEvents& m_events;
  std::unique_ptr<GalleryNode> m_root;
};

// Sorts paths with CompareNamesChinese.
void SortChinese(std::vector<std::u16string>& paths);

}  // namespace gallery
