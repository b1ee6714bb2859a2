/*
 * Rebuilds the tree's top level from Show.xml. ReadShowList gives the listed names in order.
 * ApplyShowList detaches the favourites and the still-listed libraries from the root and drops the
 * rest. It then re-adds the favourites first and each listed name in order, either as its kept
 * node or by reading it from disk.
 */
#include "gallery/model/catalogue/show_list.h"

#include <algorithm>
#include <memory>

#include "gallery/model/catalogue/catalogue.h"
#include "gallery/model/gallery_paths.h"
#include "gallery/model/gallery_tree.h"
#include "shared/base/file.h"
#include "shared/xml/xml_document.h"

namespace gallery {

std::vector<std::u16string> ReadShowList(const std::u16string& libraryRoot) {
  std::vector<std::u16string> names;
  CXmlDocument document;
  if (!document.LoadFile(ShowListPathOf(libraryRoot))) return names;
  if (!document.FindElement(u"root") || !document.EnterElement()) return names;
  // looked counts every item, valid or not, so at most kMaxShownLibraries items are read even when
  // some are skipped or repeated.
  for (size_t looked = 0; looked < kMaxShownLibraries && document.FindElement(u"item"); ++looked) {
    std::u16string name = document.GetElementText();
    if (!IsLibraryName(name)) continue;
    base::CreateFolders(libraryRoot + u"\\" + name);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

void ApplyShowList(CGalleryTree& tree) {
  GalleryNode* root = tree.Root();
  if (root == nullptr) return;
  std::vector<std::u16string> names = ReadShowList(tree.RootPath());
  std::unique_ptr<GalleryNode> favourites;
  std::vector<std::unique_ptr<GalleryNode>> kept;
  for (std::unique_ptr<GalleryNode>& library : root->dirs) {
    // Nodes moved out here leave empty pointers in dirs; the clear below removes those together
    // with the libraries that are no longer listed.
    if (library->name == kFavouritesName) {
      favourites = std::move(library);
    } else if (std::find(names.begin(), names.end(), library->name) != names.end()) {
      kept.push_back(std::move(library));
    }
  }
  root->dirs.clear();  // the libraries no longer listed go with their subtrees
  if (favourites) AddChildNode(*root, std::move(favourites));
  for (const std::u16string& name : names) {
    // The null check passes over kept nodes that were already moved into the root.
    auto keptLibrary = std::find_if(kept.begin(), kept.end(), [&](const auto& library) {
      return library && library->name == name;
    });
    if (keptLibrary != kept.end()) {
      AddChildNode(*root, std::move(*keptLibrary));
    } else {
      // A listed library that is not in the tree yet is read from its folder, which ReadShowList
      // has created.
      tree.ReloadGalleryPath(tree.RootPath() + u"\\" + name);
    }
  }
}

}  // namespace gallery
