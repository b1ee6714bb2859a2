/*
 * Keeps the recently used list as the root's file entries and renders it as RecentlyUse.xml text.
 * Adding an entry changes only memory; saving writes out the whole list.
 */
#include "gallery/model/recently_used.h"

#include <memory>

#include "gallery/model/gallery_paths.h"
#include "shared/base/file.h"
#include "shared/base/text.h"

namespace gallery {

std::string FormatRecentlyUsed(const GalleryNode& root) {
  std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<root>\r";
  size_t written = 0;
  for (const auto& entry : root.files) {
    // The count is checked before each entry, so entries 0 to 499 are written and the 501st stops
    // the loop.
    if (written++ == kMaxSavedRecentlyUsed) break;
    text += "<Item path=\"" + base::Utf16ToUtf8(entry->path) + "\" des=\"" +
            base::Utf16ToUtf8(entry->des) + "\" />\r";
  }
  text += "</root>\r";
  return text;
}

bool SaveRecentlyUsed(const GalleryNode& root, const std::u16string& libraryRoot) {
  return base::WriteFileAtomically(RecentlyUsedPathOf(libraryRoot), FormatRecentlyUsed(root));
}

bool AddRecentlyUsed(GalleryNode& root, const GalleryNode& block) {
  for (const auto& entry : root.files) {
    // Paths are compared exactly, and an entry already in the list keeps its place.
    if (entry->path == block.path) return false;
  }
  AddChildNode(
      root, std::make_unique<GalleryNode>(kRootName, block.name, block.path, kTypeBlock, block.des),
      true);
  return true;
}

}  // namespace gallery
