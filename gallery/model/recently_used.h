// The recently used blocks: the root's block list, newest first, kept across runs in
// RecentlyUse.xml below the library root.
#pragma once

#include <string>

#include "gallery/model/gallery_node.h"

namespace gallery {

// At most this many entries are written; the list in memory has no limit.
inline constexpr size_t kMaxSavedRecentlyUsed = 500;

// The file's bytes: a UTF-8 byte-order mark, the header, one "Item" line per entry in
// list order (at most kMaxSavedRecentlyUsed), the trailer; lines end with a carriage
// return alone; paths and descriptions are written as they are.
std::string FormatRecentlyUsed(const GalleryNode& root);

// Replaces RecentlyUse.xml in one step; the old file stays whole when writing fails.
bool SaveRecentlyUsed(const GalleryNode& root, const std::u16string& libraryRoot);

// Puts a block at the front of the list unless an entry with its path is there already.
// True when it was added.
bool AddRecentlyUsed(GalleryNode& root, const GalleryNode& block);

}  // namespace gallery
