// The stored extension table (ext.db): the entry count, then per entry in the order of the
// sorted index its id, its icon slot (written as -3) and its text in UTF-16 with a terminating
// 0 code unit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drawfind/database/ext_table.h"
#include "drawfind/database/records.h"
#include "drawfind/storage/write_mgr.h"

namespace drawfind {

bool BuildExtImage(const CExtTable& table, CWriteMgr* out);

// Replaces the table's contents with the stored entries, every id getting the text it was
// stored with. False (table left empty) when the image is damaged: entries cut short, ids not
// exactly 0 .. N-1, texts not in ascending order, or the four built-in extensions missing.
bool LoadExtImage(const uint8_t* data, size_t size, CExtTable& table);

}  // namespace drawfind
