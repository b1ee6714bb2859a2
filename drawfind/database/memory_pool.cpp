/*
 * Hands out records from zero-filled pages by bumping a fill offset in the newest page. A record
 * that does not fit the rest of the current page starts a new page, and the old page's tail stays
 * unused. Both the pages and the pointer table come through Take, so a quiet pool fails without
 * the heap's message. Pages are freed only by the destructor.
 */
#include "drawfind/database/memory_pool.h"

#include <cstring>
#include <functional>

namespace drawfind {

CMemoryPool::CMemoryPool(CPrivateHeap* heap, Quiet quiet) : m_heap(heap), m_quiet(quiet) {
  m_pages = static_cast<uint8_t**>(Take(128 * sizeof(uint8_t*)));
  if (m_pages) m_pageCapacity = 128;
  AddPage();
  m_fill = 0;
}

CMemoryPool::~CMemoryPool() {
  for (uint32_t i = 0; i < m_pageCount; ++i) m_heap->Free(m_pages[i]);
  m_heap->Free(m_pages);
}

// TryAllocate does not zero, so the quiet path clears the block itself; records rely on
// zero-filled pages.
void* CMemoryPool::Take(size_t size) {
  if (m_quiet == Quiet::kNo) return m_heap->Allocate(size, true);
  void* block = m_heap->TryAllocate(size);
  if (block) std::memset(block, 0, size);
  return block;
}

bool CMemoryPool::AddPage() {
  if (m_pageCount == m_pageCapacity) {
    // The table grows by 32 entries through allocate, copy and free rather than the heap's
    // Reallocate, which would show a message, so a quiet pool stays quiet. On failure the old
    // table is kept.
    auto* grown = static_cast<uint8_t**>(Take((m_pageCapacity + 32) * sizeof(uint8_t*)));
    if (!grown) return false;
    std::memcpy(grown, m_pages, m_pageCapacity * sizeof(uint8_t*));
    m_heap->Free(m_pages);
    m_pages = grown;
    m_pageCapacity += 32;
  }
  auto* page = static_cast<uint8_t*>(Take(kPageSize + kReadSlack));
  if (!page) return false;
  m_pages[m_pageCount++] = page;
  m_fill = 0;
  return true;
}

uint8_t* CMemoryPool::Allocate(uint32_t size, uint32_t* reference) {
  if (size > kPageSize || m_pageCount == 0) return nullptr;
  if (m_fill + size > kPageSize && !AddPage()) return nullptr;
  uint32_t page = m_pageCount - 1;
  // A reference has 16 bits of page index, and all ones is null.
  if (reference && page >= 0xFFFF) return nullptr;
  uint8_t* record = m_pages[page] + m_fill;
  if (reference) *reference = page << 16 | m_fill;
  m_fill += size;
  return record;
}

bool CMemoryPool::Contains(uint32_t reference) const {
  return reference != kNullRef && (reference >> 16) < m_pageCount &&
         (reference & 0xFFFF) < kPageSize;
}

uint32_t CMemoryPool::ReferenceOf(const uint8_t* record) const {
  if (!record) return kNullRef;
  for (uint32_t i = 0; i < m_pageCount; ++i) {
    // std::less orders any two pointers, wherever they point.
    const std::less<const uint8_t*> before;
    if (!before(record, m_pages[i]) && before(record, m_pages[i] + kPageSize)) {
      return i << 16 | static_cast<uint32_t>(record - m_pages[i]);
    }
  }
  return kNullRef;
}

}  // namespace drawfind
