// The Windows programs carry the table as their resource, not as code.
#include "drawfind/database/collation_table.h"

namespace drawfind {

const uint8_t* BuiltInCollationTable() {
  return nullptr;
}

}  // namespace drawfind
