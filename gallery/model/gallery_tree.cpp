/*
 * Builds the category tree from the library root and keeps it in step with the disk.
 * LoadGalleryTree empties or creates the root, then adds the recently used blocks, the favourites
 * folder, its folders, and the libraries listed in Show.xml, in that order. ReloadGalleryPath
 * refreshes one part: the favourites, a category, a library, or a folder that newly appeared. Each
 * change is reported through the events object. Folders and blocks are ordered with SortChinese,
 * except favourites blocks, which go newest first.
 */
#include "gallery/model/gallery_tree.h"

#include <algorithm>

#include "gallery/model/chinese_collation.h"
#include "gallery/model/gallery_paths.h"
#include "gallery/model/legacy_favourites.h"
#include "shared/base/file.h"
#include "shared/base/path_check.h"
#include "shared/xml/xml_document.h"

namespace gallery {
namespace {

std::unique_ptr<GalleryNode> MakeNode(const std::u16string& owner, const std::u16string& name,
                                      const std::u16string& path, const char16_t* type,
                                      const std::u16string& des = std::u16string()) {
  return std::make_unique<GalleryNode>(owner, name, path, type, des);
}

}  // namespace

void SortChinese(std::vector<std::u16string>& paths) {
  // One key per path, made once; equal keys keep their order, as the comparison would.
  // Paths of one folder differ only after its backslash, and a common beginning adds the
  // same weights to every key: their names alone are keyed then.
  size_t common = paths.empty() ? 0 : paths.front().rfind(u'\\') + 1;
  for (const std::u16string& path : paths) {
    // Every path must have its last backslash at the same place and the same text before it. One
    // path from another folder sets common to 0, and whole paths are keyed.
    if (path.rfind(u'\\') + 1 != common || path.compare(0, common, paths.front(), 0, common) != 0) {
      common = 0;
      break;
    }
  }
  std::vector<std::pair<std::string, std::u16string>> keyed;
  keyed.reserve(paths.size());
  for (std::u16string& path : paths) {
    keyed.emplace_back(ChineseSortKey(path.substr(common)), std::move(path));
  }
  // std::string compares its bytes as unsigned char, the plain byte order the keys are made for.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) paths[i] = std::move(keyed[i].second);
}

CGalleryTree::CGalleryTree(std::u16string dataFolder, CGalleryTreeEvents& events)
    : m_dataFolder(std::move(dataFolder)),
      m_rootPath(LibraryRootOf(m_dataFolder)),
      m_events(events) {}

GalleryNode* CGalleryTree::Favourites() const {
  return m_root ? FindNodeByPath(m_root.get(), FavouritesPathOf(m_rootPath)) : nullptr;
}

void CGalleryTree::LoadGalleryTree() {
  // The root node itself is kept, so pointers to it stay valid, while every node below it is
  // freed.
  if (m_root) {
    DeleteNodeTree(*m_root);
  } else {
    m_root = MakeNode(u"", kRootName, m_rootPath, kTypeFolder);
  }
  LoadRecentlyUsed();
  GalleryNode* favourites = EnsureFavouritesNode();
  // Runs after the favourites folder exists and before its folders are listed.
  MigrateLegacyFavourites(m_dataFolder, m_rootPath);
  if (favourites != nullptr) {
    LoadFavouritesFolders(*favourites);
    // A favourites folder with no sub-folder gets 收藏夹1 made on disk and added, if that succeeds.
    if (favourites->dirs.empty()) {
      std::u16string first = favourites->path + u"\\" + kFirstFavouritesFolder;
      if (base::CreateFolders(first)) {
        AddChildNode(*favourites,
                     MakeNode(kFavouritesName, kFirstFavouritesFolder, first, kTypeFolder));
      }
    }
    // At the limit the new-folder action is turned off; this function never turns it back on.
    if (favourites->dirs.size() >= kMaxFavouritesFolders) m_events.SetNewFolderEnabled(false);
  }
  LoadShownLibraries();
  m_events.OnTreeLoaded();
}

void CGalleryTree::LoadRecentlyUsed() {
  CXmlDocument document;
  if (!document.LoadFile(RecentlyUsedPathOf(m_rootPath))) return;
  if (!document.FindElement(u"root") || !document.EnterElement()) return;
  while (document.FindElement(u"Item")) {
    std::u16string path = document.GetAttribute(u"path");
    // Items with an empty path, a path not ending in .dwg, or a path no longer on disk are passed
    // over.
    if (path.empty() || !HasDwgExtension(path) || !base::PathExists(path)) continue;
    AddChildNode(*m_root, MakeNode(kRootName, NameFromPath(path, false), path, kTypeBlock,
                                   document.GetAttribute(u"des")));
  }
}

GalleryNode* CGalleryTree::EnsureFavouritesNode() {
  std::u16string path = FavouritesPathOf(m_rootPath);
  if (!base::CreateFolders(path)) return nullptr;
  return AddChildNode(*m_root, MakeNode(kRootName, kFavouritesName, path, kTypeFolder));
}

void CGalleryTree::LoadFavouritesFolders(GalleryNode& favourites) {
  std::vector<std::u16string> folders = ListFolder(favourites.path, true);
  SortChinese(folders);
  // Folders beyond the limit are dropped in collation order, after the sort.
  if (folders.size() > kMaxFavouritesFolders) folders.resize(kMaxFavouritesFolders);
  for (const std::u16string& folderPath : folders) {
    std::u16string folderName = NameFromPath(folderPath, true);
    GalleryNode* folder =
        AddChildNode(favourites, MakeNode(kFavouritesName, folderName, folderPath, kTypeFolder));
    std::vector<std::u16string> blocks = ListFolder(folderPath, false);
    SortNewerFirst(blocks);
    for (const std::u16string& block : blocks) {
      AddChildNode(*folder, MakeNode(folderName, NameFromPath(block, false), block, kTypeBlock));
    }
  }
}

void CGalleryTree::LoadShownLibraries() {
  CXmlDocument document;
  if (!document.LoadFile(ShowListPathOf(m_rootPath))) return;
  if (!document.FindElement(u"root") || !document.EnterElement()) return;
  size_t added = 0;
  // Only items that add a library count towards kMaxShownLibraries. Unsafe names and names already
  // in the tree are passed over without counting.
  while (added < kMaxShownLibraries && document.FindElement(u"item")) {
    std::u16string name = document.GetElementText();
    // A library name from Show.xml names one folder directly below the root.
    if (!base::IsSafeName(name)) continue;
    std::u16string path = m_rootPath + u"\\" + name;
    // The folder is made for every safe name before the duplicate check, so a listed library
    // missing on disk appears as an empty one. 我的收藏 resolves to the favourites node and is
    // skipped.
    base::CreateFolders(path);
    if (FindNodeByPath(m_root.get(), path) != nullptr) continue;
    GalleryNode* library = AddChildNode(*m_root, MakeNode(kRootName, name, path, kTypeFolder));
    ++added;
    BuildCategories(*library, ListFolder(path, true));
  }
}

void CGalleryTree::BuildCategories(GalleryNode& library, std::vector<std::u16string> folders) {
  SortChinese(folders);
  // The cut comes before empty folders are skipped, so a library may end with fewer than
  // kMaxCategories categories.
  if (folders.size() > kMaxCategories) folders.resize(kMaxCategories);
  for (const std::u16string& folderPath : folders) {
    std::vector<std::u16string> blocks = ListFolder(folderPath, false);
    // A folder without .dwg files does not become a category.
    if (blocks.empty()) continue;
    SortChinese(blocks);
    std::u16string categoryName = NameFromPath(folderPath, true);
    GalleryNode* category =
        AddChildNode(library, MakeNode(library.name, categoryName, folderPath, kTypeFolder));
    for (const std::u16string& block : blocks) {
      AddChildNode(*category,
                   MakeNode(categoryName, NameFromPath(block, false), block, kTypeBlock));
    }
  }
}

void CGalleryTree::AddSortedBlocks(GalleryNode& folder, const std::u16string& owner) {
  std::vector<std::u16string> blocks = ListFolder(folder.path, false);
  SortChinese(blocks);
  for (const std::u16string& block : blocks) {
    AddChildNode(folder, MakeNode(owner, NameFromPath(block, false), block, kTypeBlock));
  }
}

void CGalleryTree::ReloadGalleryPath(const std::u16string& pathOrFavourites) {
  if (!m_root) return;
  // The argument is either the literal favourites name or a full path.
  if (pathOrFavourites == kFavouritesName) {
    GalleryNode* favourites = Favourites();
    if (favourites == nullptr) return;
    favourites->dirs.clear();
    LoadFavouritesFolders(*favourites);
    m_events.OnFavouritesReloaded();
    return;
  }
  const std::u16string& path = pathOrFavourites;
  // A path that no longer exists on disk leads to a full reload.
  if (!base::PathExists(path)) {
    LoadGalleryTree();
    return;
  }
  if (GalleryNode* node = FindNodeByPath(m_root.get(), path)) {
    if (node == m_root.get()) {
      LoadGalleryTree();
    } else if (node->parent != m_root.get()) {
      node->files.clear();
      AddSortedBlocks(*node, node->name);
      m_events.OnCategoryReloaded(node);
    } else {
      node->dirs.clear();
      BuildCategories(*node, ListFolder(node->path, true));
      m_events.OnLibraryReloaded(node);
    }
    return;
  }
  // A path not yet in the tree is looked up through its parent folder.
  size_t slash = path.rfind(u'\\');
  if (slash == std::u16string::npos) return;
  GalleryNode* parent = FindNodeByPath(m_root.get(), path.substr(0, slash));
  if (parent == nullptr) return;
  std::u16string name = path.substr(slash + 1);
  if (parent->parent == m_root.get()) {
    // A new category of a library.
    if (parent->dirs.size() >= kMaxCategories) return;
    // As in BuildCategories, a folder without .dwg files is not added.
    if (ListFolder(path, false).empty()) return;
    GalleryNode* category = AddChildNode(*parent, MakeNode(parent->name, name, path, kTypeFolder));
    AddSortedBlocks(*category, name);
    m_events.OnLibraryReloaded(parent);
  } else if (parent == m_root.get()) {
    // A new library.
    GalleryNode* library = AddChildNode(*m_root, MakeNode(kRootName, name, path, kTypeFolder));
    std::vector<std::u16string> folders = ListFolder(path, true);
    // A new library without sub-folders stays in the tree as an empty node.
    if (folders.empty()) return;
    BuildCategories(*library, std::move(folders));
  }
}

}  // namespace gallery
