// The search index: every block of the published packages, kept as a text file in the data
// folder so that all instances serving one store answer from the same list. It records the
// state of the packages it was built from (the signature); an index whose signature no
// longer matches the packages is rebuilt.
//
// File format (UTF-8, one block a line, fields separated by tabs, which names cannot hold):
//   gallery search index 1
//   packages <signature>
//   <library>\t<category>\t<file name>\t<size in bytes>
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace galleryservice {

struct IndexedBlock {
  std::u16string library;
  std::u16string category;
  std::u16string file;  // with its ".dwg"
  uint64_t size = 0;
};

struct SearchIndex {
  std::string signature;
  std::vector<IndexedBlock> blocks;
};

std::string FormatSearchIndex(const SearchIndex& index);
// False for anything that is not an index this service wrote: a bad header, a line without
// four fields, a name that could not be a file name, a size that is not a number.
bool ParseSearchIndex(std::string_view text, SearchIndex* index);

// Blocks whose names without ".dwg" contain `text` (ASCII letters without case, everything
// else as it is), outside the libraries in `excepts`, in index order, at most `limit`.
std::vector<const IndexedBlock*> MatchBlocks(const SearchIndex& index, std::u16string_view text,
                                             const std::vector<std::u16string>& excepts,
                                             size_t limit);

}  // namespace galleryservice
