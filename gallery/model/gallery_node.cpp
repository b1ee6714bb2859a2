/*
 * Builds and edits the category tree. Each node owns its child folders and blocks through
 * unique_ptr lists, and AddChildNode sets the parent pointer that RenameNode relies on. Which list
 * a child lives in is chosen by IsBlock both when adding and when removing, so a node's type must
 * not change while it has a parent. Removing hands ownership back to the caller, and destroying a
 * node destroys its whole subtree.
 */
#include "gallery/model/gallery_node.h"

#include <algorithm>

namespace gallery {

GalleryNode::GalleryNode(std::u16string owner, std::u16string name, std::u16string path,
                         std::u16string type, std::u16string des)
    : owner(std::move(owner)),
      name(std::move(name)),
      path(std::move(path)),
      type(std::move(type)),
      des(std::move(des)) {}

GalleryNode::~GalleryNode() {
  // DeleteNodeTree clears the lists, and each child's destructor does the same, so the subtree is
  // freed bottom-up by recursion.
  DeleteNodeTree(*this);
}

GalleryNode* FindNodeByPath(GalleryNode* node, const std::u16string& path) {
  if (node == nullptr) return nullptr;
  // The path must match exactly, case and separators included. The first match in depth-first
  // order wins.
  if (node->path == path) return node;
  for (const auto& child : node->dirs) {
    if (GalleryNode* found = FindNodeByPath(child.get(), path)) return found;
  }
  return nullptr;
}

GalleryNode* AddChildNode(GalleryNode& parent, std::unique_ptr<GalleryNode> child, bool atFront) {
  GalleryNode* added = child.get();
  added->parent = &parent;
  // The type picks the list, so a block always lands in files and anything else in dirs.
  auto& list = added->IsBlock() ? parent.files : parent.dirs;
  if (atFront) {
    list.insert(list.begin(), std::move(child));
  } else {
    list.push_back(std::move(child));
  }
  return added;
}

std::unique_ptr<GalleryNode> RemoveChildNode(GalleryNode& parent, const GalleryNode& child) {
  auto& list = child.IsBlock() ? parent.files : parent.dirs;
  auto found = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<GalleryNode>& n) {
    return n.get() == &child;
  });
  if (found == list.end()) return nullptr;
  std::unique_ptr<GalleryNode> removed = std::move(*found);
  list.erase(found);
  return removed;
}

bool RenameNode(GalleryNode& node, const std::u16string& newName) {
  if (node.parent == nullptr) return false;  // the root keeps its name
  const std::u16string& parentPath = node.parent->path;
  if (node.IsBlock()) {
    size_t slash = node.path.rfind(u'\\');
    size_t dot = node.path.rfind(u'.');
    // The dot must follow the last backslash. C:\a.b\c has its only dot in a folder name, so it
    // has no extension and is refused.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) {
      return false;
    }
    std::u16string extension = node.path.substr(dot);
    node.name = newName;
    node.path = parentPath + u"\\" + newName + extension;
    return true;
  }
  node.name = newName;
  node.path = parentPath + u"\\" + newName;
  for (auto& block : node.files) {
    size_t slash = block->path.rfind(u'\\');
    std::u16string filePart =
        slash == std::u16string::npos ? u"\\" + block->path : block->path.substr(slash);
    block->path = node.path + filePart;
  }
  return true;
}

void DeleteNodeTree(GalleryNode& node) {
  node.files.clear();
  node.dirs.clear();
}

}  // namespace gallery
