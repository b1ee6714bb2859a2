/*
 * Keeps the blocks behind the element entry table. Reset frees everything and allocates a first
 * block. EnsureRoom's slow path, Grow, picks a new capacity, and Resize reaches it by reallocating
 * only the last block and adding new ones. m_capacity always equals the number of entries the held
 * blocks can store.
 */
#include "shared/xml/xml_element_table.h"

#include <cstdlib>
#include <limits>

CElementTable::~CElementTable() {
  Release();
}

void CElementTable::Release() {
  for (ElementEntry* block : m_blocks) std::free(block);
  m_blocks.clear();
  m_capacity = 0;
}

// A request below one still allocates one entry, so index 0 is backed after every Reset.
void CElementTable::Reset(int32_t capacity) {
  Release();
  if (!Resize(capacity < 1 ? 1 : capacity)) std::abort();  // out of memory for the first block
}

// Capacity 10 and index 10 give 15, while index 40 gives 41. Because the target is clamped at the
// 32-bit limit, only index INT32_MAX returns false here.
bool CElementTable::Grow(int32_t index) {
  int64_t wanted = int64_t(m_capacity) + m_capacity / 2;
  if (wanted <= index) wanted = int64_t(index) + 1;
  if (wanted > std::numeric_limits<int32_t>::max()) wanted = std::numeric_limits<int32_t>::max();
  if (wanted <= index) return false;
  return Resize(wanted);
}

// Only the last block is reallocated; when the capacity crosses a block
// boundary that block is completed to full size and new blocks follow.
bool CElementTable::Resize(int64_t capacity) {
  int64_t neededBlocks = (capacity + kBlockSize - 1) / kBlockSize;
  if (size_t(neededBlocks) > m_blocks.capacity()) m_blocks.reserve(size_t(neededBlocks) * 2 + 4);
  // Growing from 50,000 to 70,000 entries runs this loop once: the first block is reallocated to
  // the full 65,536, then a block of 4,464 is allocated. A target inside the last block skips the
  // loop and takes the realloc below.
  while (int64_t(m_blocks.size()) <= (capacity - 1) / kBlockSize) {
    int64_t blockBase = int64_t(m_blocks.size()) * kBlockSize;
    bool last = capacity - blockBase <= kBlockSize;
    int64_t entries = last ? capacity - blockBase : kBlockSize;
    if (!m_blocks.empty()) {
      // Complete the previous block before starting a new one.
      int64_t previousBase = blockBase - kBlockSize;
      if (m_capacity - previousBase < kBlockSize) {
        void* grown = std::realloc(m_blocks.back(), sizeof(ElementEntry) * kBlockSize);
        if (!grown) return false;
        m_blocks.back() = static_cast<ElementEntry*>(grown);
        // Updating the capacity here keeps it matching the memory held if the following malloc
        // fails.
        m_capacity = int32_t(blockBase);
      }
    }
    void* block = std::malloc(sizeof(ElementEntry) * size_t(entries));
    if (!block) return false;
    m_blocks.push_back(static_cast<ElementEntry*>(block));
    m_capacity = int32_t(blockBase + entries);
  }
  if (capacity > m_capacity) {
    int64_t blockBase = int64_t(m_blocks.size() - 1) * kBlockSize;
    void* grown =
        std::realloc(m_blocks.back(), sizeof(ElementEntry) * size_t(capacity - blockBase));
    if (!grown) return false;
    m_blocks.back() = static_cast<ElementEntry*>(grown);
    m_capacity = int32_t(capacity);
  }
  return true;
}
