#include "xml/xml_element_table.h"

#include <cstdlib>
#include <limits>

CElementTable::~CElementTable() {
  Release();
}

void CElementTable::Release() {
  for (ElementEntry* block : blocks_) std::free(block);
  blocks_.clear();
  capacity_ = 0;
}

void CElementTable::Reset(int32_t capacity) {
  Release();
  if (!Resize(capacity < 1 ? 1 : capacity)) std::abort();  // out of memory for the first block
}

bool CElementTable::Grow(int32_t index) {
  int64_t wanted = int64_t(capacity_) + capacity_ / 2;
  if (wanted <= index) wanted = int64_t(index) + 1;
  if (wanted > std::numeric_limits<int32_t>::max()) wanted = std::numeric_limits<int32_t>::max();
  if (wanted <= index) return false;
  return Resize(wanted);
}

// Only the last block is reallocated; when the capacity crosses a block
// boundary that block is completed to full size and new blocks follow.
bool CElementTable::Resize(int64_t capacity) {
  int64_t needed_blocks = (capacity + kBlockSize - 1) / kBlockSize;
  if (size_t(needed_blocks) > blocks_.capacity()) blocks_.reserve(size_t(needed_blocks) * 2 + 4);
  while (int64_t(blocks_.size()) <= (capacity - 1) / kBlockSize) {
    int64_t block_base = int64_t(blocks_.size()) * kBlockSize;
    bool last = capacity - block_base <= kBlockSize;
    int64_t entries = last ? capacity - block_base : kBlockSize;
    if (!blocks_.empty()) {
      // Complete the previous block before starting a new one.
      int64_t previous_base = block_base - kBlockSize;
      if (capacity_ - previous_base < kBlockSize) {
        void* grown = std::realloc(blocks_.back(), sizeof(ElementEntry) * kBlockSize);
        if (!grown) return false;
        blocks_.back() = static_cast<ElementEntry*>(grown);
        capacity_ = int32_t(block_base);
      }
    }
    void* block = std::malloc(sizeof(ElementEntry) * size_t(entries));
    if (!block) return false;
    blocks_.push_back(static_cast<ElementEntry*>(block));
    capacity_ = int32_t(block_base + entries);
  }
  if (capacity > capacity_) {
    int64_t block_base = int64_t(blocks_.size() - 1) * kBlockSize;
    void* grown =
        std::realloc(blocks_.back(), sizeof(ElementEntry) * size_t(capacity - block_base));
    if (!grown) return false;
    blocks_.back() = static_cast<ElementEntry*>(grown);
    capacity_ = int32_t(capacity);
  }
  return true;
}
