/*
 * Finds keys by binary search over the sorted blocks, taking the lower bound and checking for
 * equality. Removal only nulls an entry's value, and m_removed counts the null-valued entries so
 * Count excludes them. InsertOrReplace reuses an existing entry, adjusting that count when its
 * value changes to or from null.
 */
#include "drawfind/database/record_map.h"

namespace drawfind {

MapEntry* CRecordMap::Find(uint32_t key) const {
  uint32_t b, slot;
  if (!m_blocks.LowerBound([key](const MapEntry& e) { return e.key < key; }, &b, &slot)) {
    return nullptr;
  }
  MapEntry* entry = &m_blocks.BlockAt(b)->slots[slot];
  return entry->key == key ? entry : nullptr;
}

bool CRecordMap::InsertOrReplace(uint32_t key, uint32_t value) {
  if (MapEntry* entry = Find(key)) {
    if (entry->value == kNullRef && value != kNullRef) --m_removed;
    if (entry->value != kNullRef && value == kNullRef) ++m_removed;
    entry->value = value;
    return true;
  }
  if (value == kNullRef) ++m_removed;
  return m_blocks.InsertSorted({key, value}, [key](const MapEntry& e) { return e.key < key; });
}

void CRecordMap::Remove(uint32_t key) {
  MapEntry* entry = Find(key);
  if (!entry || entry->value == kNullRef) return;
  entry->value = kNullRef;
  ++m_removed;
}

}  // namespace drawfind
