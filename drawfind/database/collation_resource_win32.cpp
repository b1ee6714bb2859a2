#include "drawfind/database/collation_resource_win32.h"

#include <windows.h>

#include "drawfind/database/collation.h"
#include "drawfind/res/resource.h"

namespace drawfind {

bool LoadCollationTableResource() {
  HMODULE program = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(IDR_ZISORT), L"ZISORT");
  if (!found || SizeofResource(program, found) != kRankTableBytes) return false;
  // A loaded resource stays mapped with the module, for the life of the process.
  HGLOBAL loaded = LoadResource(program, found);
  const void* ranks = loaded ? LockResource(loaded) : nullptr;
  if (!ranks) return false;
  SetCollationTable(static_cast<const uint8_t*>(ranks));
  return true;
}

}  // namespace drawfind
