/*
 * Maintains the name order through the comparator. Insert uses a lower-bound insert. Remove
 * locates the first equal entry and then scans that equal run, continuing into later blocks where
 * it spills over, until the first 32-bit word matches the probe's.
 */
#include "drawfind/database/name_list.h"

#include "drawfind/database/records.h"

namespace drawfind {

bool CNameList::Insert(uint8_t* record) {
  return m_blocks.InsertSorted(
      record, [&](const uint8_t* entry) { return m_comparator->Compare(entry, record) < 0; });
}

bool CNameList::Remove(const uint8_t* probe) {
  uint32_t b, slot;
  if (!m_blocks.LowerBound([&](const uint8_t* e) { return m_comparator->Compare(e, probe) < 0; },
                           &b, &slot)) {
    return false;
  }
  const uint32_t word = Load32(probe);
  // The equal run starts at (b, slot); it may cross into later blocks.
  for (uint32_t bb = b; bb < m_blocks.BlockCount(); ++bb) {
    auto* k = m_blocks.BlockAt(bb);
    for (uint32_t i = bb == b ? slot : k->first; i < k->end; ++i) {
      // The first entry that compares unequal ends the run without a match.
      if (m_comparator->Compare(k->slots[i], probe) != 0) return false;
      if (Load32(k->slots[i]) == word) {
        m_blocks.EraseAt(bb, i);
        return true;
      }
    }
  }
  return false;
}

void CNameList::CopyOut(uint8_t** out) const {
  m_blocks.ForEach([&](uint8_t* record) { *out++ = record; });
}

}  // namespace drawfind
