// Where the collation starts: the table compiled into native builds (from res/zisort.bin), or
// none in the Windows programs, which load their resource "ZISORT" instead.
#pragma once

#include <cstdint>

namespace drawfind {

// The built-in table, or nullptr where there is none.
const uint8_t* BuiltInCollationTable();

}  // namespace drawfind
