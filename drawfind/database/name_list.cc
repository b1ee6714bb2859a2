/*
 * Keeps record pointers sorted by the list's comparator. Insert places a record at its sorted
 * position. Remove finds the first entry equal to the probe, then walks the run of equal entries,
 * possibly across blocks, for the one whose first 32-bit word also matches.
 */
#include "drawfind/database/name_list.h"

#include "drawfind/database/records.h"

namespace drawfind {

bool CNameList::Insert(uint8_t* record) {
  return blocks_.InsertSorted(
      record, [&](const uint8_t* entry) { return comparator_->Compare(entry, record) < 0; });
}

bool CNameList::Remove(const uint8_t* probe) {
  uint32_t b, slot;
  if (!blocks_.LowerBound([&](const uint8_t* e) { return comparator_->Compare(e, probe) < 0; }, &b,
                          &slot)) {
    return false;
  }
  const uint32_t word = Load32(probe);
  // The equal run starts at (b, slot); it may cross into later blocks.
  for (uint32_t bb = b; bb < blocks_.BlockCount(); ++bb) {
    auto* k = blocks_.BlockAt(bb);
    for (uint32_t i = bb == b ? slot : k->first; i < k->end; ++i) {
      // Stepping past the equal run means no entry matched, so the search ends.
      if (comparator_->Compare(k->slots[i], probe) != 0) return false;
      if (Load32(k->slots[i]) == word) {
        blocks_.EraseAt(bb, i);
        return true;
      }
    }
  }
  return false;
}

void CNameList::CopyOut(uint8_t** out) const {
  blocks_.ForEach([&](uint8_t* record) { *out++ = record; });
}

}  // namespace drawfind
