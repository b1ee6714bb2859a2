// The collation table of a Windows program: its custom resource "ZISORT", id 107 (IDR_ZISORT).
#pragma once

namespace drawfind {

// Finds the resource in the program's own module and points the collation at it; false (the
// collation unchanged) when the program has no such resource or it is not 41,804 bytes.
bool LoadCollationTableResource();

}  // namespace drawfind
