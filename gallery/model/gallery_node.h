// GalleryNode: one node of the category tree (library, category, favourites
// folder or block). A node owns the nodes in its two lists; other holders
// keep plain pointers that are refreshed whenever a subtree is rebuilt.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace gallery {

inline constexpr char16_t kTypeFolder[] = u"dir";
inline constexpr char16_t kTypeBlock[] = u"file";

struct GalleryNode {
  GalleryNode() = default;
  GalleryNode(std::u16string owner, std::u16string name, std::u16string path, std::u16string type,
              std::u16string des = std::u16string());
  GalleryNode(const GalleryNode&) = delete;
  GalleryNode& operator=(const GalleryNode&) = delete;
  ~GalleryNode();

  bool IsBlock() const { return type == kTypeBlock; }

  std::u16string owner;  // name of the node it was created under
  std::u16string name;   // folder name, or file name without extension
  std::u16string path;   // full path: the key of every look-up
  std::u16string type;   // "dir" or "file"
  std::u16string des;    // description (recently used blocks only)
  GalleryNode* parent = nullptr;
  std::vector<std::unique_ptr<GalleryNode>> dirs;   // child folders
  std::vector<std::unique_ptr<GalleryNode>> files;  // child blocks
};

// The node itself when its path matches, else a depth-first search through
// the folder lists only (blocks are never found).
GalleryNode* FindNodeByPath(GalleryNode* node, const std::u16string& path);

// Appends the child to the list its type selects; atFront moves it to the
// first place. Returns the child.
GalleryNode* AddChildNode(GalleryNode& parent, std::unique_ptr<GalleryNode> child,
                          bool atFront = false);

// Takes the child out of its parent's list and hands it to the caller;
// null when it is not a child of that parent.
std::unique_ptr<GalleryNode> RemoveChildNode(GalleryNode& parent, const GalleryNode& child);

// Renames a block (keeping its extension) or a folder (re-basing the paths
// of its blocks; sub-folders keep theirs). Refused for the root and for a
// block path without an extension. The caller renames on disk first.
bool RenameNode(GalleryNode& node, const std::u16string& newName);

// Deletes the subtree below the node (blocks first, then folders).
void DeleteNodeTree(GalleryNode& node);

}  // namespace gallery
