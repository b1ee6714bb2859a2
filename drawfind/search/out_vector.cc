/*
 * Stores result record pointers in fixed blocks of kBlockEntries entries, reached through a table
 * of block pointers taken from the given CPrivateHeap. Growing reallocates only that table, so
 * stored entries never move.
 */
#include "drawfind/search/out_vector.h"

namespace drawfind {

COutVector::COutVector(CPrivateHeap* heap) : heap_(heap) {
  // The table starts with 16 block slots. capacity_ stays 0 when this allocation fails.
  blocks_ = static_cast<uint8_t***>(heap_->Allocate(16 * sizeof(uint8_t**)));
  if (blocks_) capacity_ = 16;
}

COutVector::~COutVector() {
  for (size_t i = 0; i < blockCount_; ++i) heap_->Free(blocks_[i]);
  heap_->Free(blocks_);
}

bool COutVector::AddBlock() {
  if (blockCount_ == capacity_) {
    // Grows four slots at a time: 16 slots hold 16 × 16,384 = 262,144 entries, and the 17th block
    // raises capacity to 20.
    auto* grown = static_cast<uint8_t***>(heap_->Reallocate(blocks_, capacity_ * sizeof(uint8_t**),
                                                            (capacity_ + 4) * sizeof(uint8_t**)));
    if (!grown) return false;
    blocks_ = grown;
    capacity_ += 4;
  }
  auto* block = static_cast<uint8_t**>(heap_->Allocate(kBlockEntries * sizeof(uint8_t*)));
  if (!block) return false;
  blocks_[blockCount_++] = block;
  return true;
}

void COutVector::Clear() {
  count_ = 0;
  while (blockCount_ > 1) heap_->Free(blocks_[--blockCount_]);
}

}  // namespace drawfind
