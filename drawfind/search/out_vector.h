// A result vector: blocks of 16,384 record pointers, growing without moving the entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drawfind/database/private_heap.h"

namespace drawfind {

class COutVector {
 public:
  static constexpr size_t kBlockEntries = 16384;

  explicit COutVector(CPrivateHeap* heap);
  ~COutVector();
  COutVector(const COutVector&) = delete;
  COutVector& operator=(const COutVector&) = delete;

  bool PushBack(uint8_t* record) {
    size_t block = count_ >> 14;
    if (block == blockCount_ && !AddBlock()) return false;
    blocks_[block][count_ & 0x3FFF] = record;
    ++count_;
    return true;
  }
  uint8_t* At(size_t i) const { return blocks_[i >> 14][i & 0x3FFF]; }
  void Set(size_t i, uint8_t* record) { blocks_[i >> 14][i & 0x3FFF] = record; }
  size_t Count() const { return count_; }
  // Count to 0, blocks kept.
  void Reset() { count_ = 0; }
  // Reset, and free every block but the first.
  void Clear();
  // Keeps the first n entries (the filter writes kept results back in order).
  void Truncate(size_t n) { count_ = n < count_ ? n : count_; }

 private:
  bool AddBlock();

  CPrivateHeap* heap_;
  uint8_t*** blocks_ = nullptr;
  size_t blockCount_ = 0;
  size_t capacity_ = 0;
  size_t count_ = 0;
};

}  // namespace drawfind
