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
    size_t block = m_count >> 14;
    if (block == m_blockCount && !AddBlock()) return false;
    m_blocks[block][m_count & 0x3FFF] = record;
    ++m_count;
    return true;
  }
  uint8_t* At(size_t i) const { return m_blocks[i >> 14][i & 0x3FFF]; }
  void Set(size_t i, uint8_t* record) { m_blocks[i >> 14][i & 0x3FFF] = record; }
  size_t Count() const { return m_count; }
  // Count to 0, blocks kept.
  void Reset() { m_count = 0; }
  // Reset, and free every block but the first.
  void Clear();
  // Keeps the first n entries (the filter writes kept results back in order).
  void Truncate(size_t n) { m_count = n < m_count ? n : m_count; }

 private:
  bool AddBlock();

  CPrivateHeap* m_heap;
  uint8_t*** m_blocks = nullptr;
  size_t m_blockCount = 0;
  size_t m_capacity = 0;
  size_t m_count = 0;
};

}  // namespace drawfind
