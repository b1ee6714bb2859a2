// Times, attributes and size of a file, read from its master file table record on demand.
#pragma once

#include <cstdint>

#include "drawfind/database/database.h"

namespace drawfind {

struct FileDetails {
  uint64_t created = 0;  // file times (100 ns since 1601, UTC)
  uint64_t modified = 0;
  uint64_t accessed = 0;
  uint32_t attributes = 0;
  uint64_t size = 0;
};

// False when the record cannot be read or has no file name attribute; the size is 0 when none
// can be found. `wantSize` skips the size search when only times and attributes are needed.
bool ReadFileDetails(CDatabase* database, uint32_t slot, uint32_t recordNumber, bool wantSize,
                     FileDetails* details);

}  // namespace drawfind
