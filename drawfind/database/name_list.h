// A list of record pointers in name order (after the initial sort), in blocks of 4096 slots,
// with its own lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "drawfind/database/block_array.h"

namespace drawfind {

// Orders two records of one list: negative, 0 or positive.
class CRecordComparator {
 public:
  virtual ~CRecordComparator() = default;
  virtual int Compare(const uint8_t* a, const uint8_t* b) const = 0;
};

class CNameList {
 public:
  static constexpr uint32_t kBlockSlots = 4096;
  using Blocks = CBlockArray<uint8_t*, kBlockSlots>;

  CNameList(CPrivateHeap* heap, const CRecordComparator* comparator)
      : m_blocks(heap, 16, 32), m_comparator(comparator) {}

  size_t Count() const { return m_blocks.Count(); }
  bool Append(uint8_t* record) { return m_blocks.Append(record); }
  // Sorted insert by the list's comparator.
  bool Insert(uint8_t* record);
  // Removes the entry that compares equal to the probe and has the same first 32-bit word
  // (key or flags word). False when there is none.
  bool Remove(const uint8_t* probe);

  template <typename Visit>
  void ForEach(const Visit& visit) const {
    m_blocks.ForEach(visit);
  }
  template <typename Keep>
  void RemoveIf(const Keep& keep) {
    m_blocks.RemoveIf(keep);
  }
  // Copies the pointers out in order (room for Count()) and back after they were reordered.
  void CopyOut(uint8_t** out) const;
  void Overwrite(uint8_t* const* records) { m_blocks.Overwrite(records); }
  // Rewrites the entries in order with next().
  template <typename Next>
  void Refill(const Next& next) {
    m_blocks.Refill(next);
  }

  const Blocks& blocks() const { return m_blocks; }
  std::recursive_mutex& lock() { return m_lock; }
  const CRecordComparator* comparator() const { return m_comparator; }
  size_t BytesReserved() const { return m_blocks.BytesReserved(); }

 private:
  Blocks m_blocks;
  const CRecordComparator* m_comparator;
  std::recursive_mutex m_lock;
};

}  // namespace drawfind
