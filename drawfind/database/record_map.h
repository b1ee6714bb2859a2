// Record key -> folder record, for every folder: blocks of 1024 (key, value) pairs sorted by key.
// The value is the folder record's folder-pool reference (kNullRef once removed), so the map
// holds the same 8-byte entries in the 32-bit program and the 64-bit tests.
#pragma once

#include <cstdint>

#include "drawfind/database/block_array.h"
#include "drawfind/database/records.h"

namespace drawfind {

struct MapEntry {
  uint32_t key;
  uint32_t value;
};
static_assert(sizeof(MapEntry) == 8, "map entries are 8 bytes");

class CRecordMap {
 public:
  static constexpr uint32_t kBlockSlots = 1024;
  using Blocks = CBlockArray<MapEntry, kBlockSlots>;

  explicit CRecordMap(CPrivateHeap* heap) : m_blocks(heap, 32, 32) {}

  // Entries whose value is not null.
  size_t Count() const { return m_blocks.Count() - m_removed; }
  // Keys must arrive in rising order (scan, load).
  bool Append(uint32_t key, uint32_t value) { return m_blocks.Append({key, value}); }
  bool InsertOrReplace(uint32_t key, uint32_t value);
  // The entry of the key, or nullptr.
  MapEntry* Find(uint32_t key) const;
  // The entry stays with a null value.
  void Remove(uint32_t key);

  template <typename Visit>
  void ForEach(const Visit& visit) const {
    m_blocks.ForEach(visit);
  }
  size_t BytesReserved() const { return m_blocks.BytesReserved(); }

 private:
  Blocks m_blocks;
  size_t m_removed = 0;
};

}  // namespace drawfind
