// Applying an edited Show.xml to the tree (after the library selector closed): the libraries
// it lists, in its order, replace the shown ones; the favourites stay first.
#pragma once

#include <string>
#include <vector>

namespace gallery {

class CGalleryTree;

// The distinct, non-empty library names of the first nine "item" elements of Show.xml, in
// order; each listed library's folder is created when missing. Names that are not one safe
// folder name are passed over.
std::vector<std::u16string> ReadShowList(const std::u16string& libraryRoot);

// Keeps the libraries of the tree that Show.xml lists, deletes the others with their
// subtrees, and reads the newly listed ones from disk, in the list's order after the
// favourites. The caller rebuilds the sidebar afterwards (action 0): pointers into deleted
// libraries are gone.
void ApplyShowList(CGalleryTree& tree);

}  // namespace gallery
