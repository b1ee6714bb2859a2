// The user's favourites on disk and in the tree: folders below "我的收藏" holding copies of
// drawings. Every name that comes from the user or from disk passes the shared name check
// before it becomes a path, and every change stays inside the favourites folder.
#pragma once

#include <string>
#include <vector>

#include "gallery/model/gallery_node.h"

namespace gallery {

// "收藏夹N" with the smallest N from 1 that no folder of the favourites has as its name.
std::u16string ProposeFavouritesFolderName(const GalleryNode& favourites);

// Makes favourites\name on disk and appends its node to the favourites' folders. Null, and
// nothing made, when the name is not one safe folder name or the folder cannot be made.
GalleryNode* CreateFavouritesFolder(GalleryNode& favourites, const std::u16string& name);

// Sorts a node's folders by path in the Chinese collation.
void SortFoldersByPath(GalleryNode& parent);

// Renames a favourites folder on disk, then its node (its blocks follow). False, with
// nothing changed, for an unsafe name or when the file system refuses.
bool RenameFavouritesFolder(GalleryNode& folder, const std::u16string& newName);

// Renames a block file, keeping its extension (the path's last four characters), then its
// node. False, with nothing changed, for an unsafe name or when the file system refuses.
bool RenameFavouriteBlock(GalleryNode& block, const std::u16string& newName);

// Deletes a block's file and its node from its folder. Only a block of that folder whose
// file lies inside `favouritesPath` is deleted; false otherwise.
bool DeleteFavouriteBlock(GalleryNode& folder, const GalleryNode& block,
                          const std::u16string& favouritesPath);

// Copies drawings into a favourites folder under their own names, never over an existing
// file, and puts a node for each copy at the front of the folder's blocks. Returns how
// many were copied.
size_t AddBlocksToFolder(GalleryNode& folder, const std::vector<std::u16string>& files);

// Whether a file lies anywhere below the folder; links are not followed.
bool HoldsAnyFile(const std::u16string& folder);

}  // namespace gallery
