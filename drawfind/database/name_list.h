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
      : blocks_(heap, 16, 32), comparator_(comparator) {}

  size_t Count() const { return blocks_.Count(); }
  bool Append(uint8_t* record) { return blocks_.Append(record); }
  // Sorted insert by the list's comparator.
  bool Insert(uint8_t* record);
  // Removes the entry that compares equal to the probe and has the same first 32-bit word
  // (key or flags word). False when there is none.
  bool Remove(const uint8_t* probe);

  template <typename Visit>
  void ForEach(const Visit& visit) const {
    blocks_.ForEach(visit);
  }
  template <typename Keep>
  void RemoveIf(const Keep& keep) {
    blocks_.RemoveIf(keep);
  }
  // Copies the pointers out in order (room for Count()) and back after they were reordered.
  void CopyOut(uint8_t** out) const;
  void Overwrite(uint8_t* const* records) { blocks_.Overwrite(records); }
  // Rewrites the entries in order with next().
  template <typename Next>
  void Refill(const Next& next) {
    blocks_.Refill(next);
  }

  const Blocks& blocks() const { return blocks_; }
  std::recursive_mutex& lock() { return lock_; }
  const CRecordComparator* comparator() const { return comparator_; }
  size_t BytesReserved() const { return blocks_.BytesReserved(); }

 private:
  Blocks blocks_;
  const CRecordComparator* comparator_;
  std::recursive_mutex lock_;
};

}  // namespace drawfind
