/*
 * Hands out records from zero-filled pages by bumping a fill offset in the newest page. Only the
 * last page takes records, so a record that does not fit the rest of a page starts a new page and
 * leaves that page's tail unused. The page pointer table starts at 128 entries and grows by 32
 * through the heap's Reallocate. Pages are freed only by the destructor.
 */
#include "drawfind/database/memory_pool.h"

namespace drawfind {

CMemoryPool::CMemoryPool(CPrivateHeap* heap) : heap_(heap) {
  pages_ = static_cast<uint8_t**>(heap_->Allocate(128 * sizeof(uint8_t*), true));
  if (pages_) pageCapacity_ = 128;
  AddPage();
  fill_ = 0;
}

CMemoryPool::~CMemoryPool() {
  for (uint32_t i = 0; i < pageCount_; ++i) heap_->Free(pages_[i]);
  heap_->Free(pages_);
}

bool CMemoryPool::AddPage() {
  if (pageCount_ == pageCapacity_) {
    auto* grown = static_cast<uint8_t**>(heap_->Reallocate(
        pages_, pageCapacity_ * sizeof(uint8_t*), (pageCapacity_ + 32) * sizeof(uint8_t*)));
    if (!grown) return false;
    pages_ = grown;
    pageCapacity_ += 32;
  }
  auto* page = static_cast<uint8_t*>(heap_->Allocate(kPageSize, true));
  if (!page) return false;
  pages_[pageCount_++] = page;
  fill_ = 0;
  return true;
}

uint8_t* CMemoryPool::Allocate(uint32_t size, uint32_t* reference) {
  if (size > kPageSize || pageCount_ == 0) return nullptr;
  // Example: with fill 4000, a size-200 record gives 4200 > 4096, so a new page is added and the
  // record goes at its offset 0.
  if (fill_ + size > kPageSize && !AddPage()) return nullptr;
  uint32_t page = pageCount_ - 1;
  // A reference has 16 bits of page index, and all ones is null.
  if (reference && page >= 0xFFFF) return nullptr;
  uint8_t* record = pages_[page] + fill_;
  if (reference) *reference = page << 16 | fill_;
  fill_ += size;
  return record;
}

bool CMemoryPool::Contains(uint32_t reference) const {
  return reference != kNullRef && (reference >> 16) < pageCount_ &&
         (reference & 0xFFFF) < kPageSize;
}

// Scans each page's address range. A pointer 16 bytes into page 2 gives 0x00020010.
uint32_t CMemoryPool::ReferenceOf(const uint8_t* record) const {
  if (!record) return kNullRef;
  for (uint32_t i = 0; i < pageCount_; ++i) {
    if (record >= pages_[i] && record < pages_[i] + kPageSize) {
      return i << 16 | static_cast<uint32_t>(record - pages_[i]);
    }
  }
  return kNullRef;
}

}  // namespace drawfind
