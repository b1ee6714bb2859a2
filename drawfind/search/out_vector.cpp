/*
 * Holds result record pointers in blocks of kBlockEntries entries, indexed through a table of
 * block pointers allocated from the given CPrivateHeap. Growth reallocates only the table, so no
 * stored entry is ever moved.
 */
#include "drawfind/search/out_vector.h"

namespace drawfind {

COutVector::COutVector(CPrivateHeap* heap) : m_heap(heap) {
  // The table begins with 16 block slots. m_capacity stays 0 if this allocation fails.
  m_blocks = static_cast<uint8_t***>(m_heap->Allocate(16 * sizeof(uint8_t**)));
  if (m_blocks) m_capacity = 16;
}

COutVector::~COutVector() {
  for (size_t i = 0; i < m_blockCount; ++i) m_heap->Free(m_blocks[i]);
  m_heap->Free(m_blocks);
}

bool COutVector::AddBlock() {
  if (m_blockCount == m_capacity) {
    // Adds four slots per growth: 16 slots cover 262,144 entries, so the 17th block takes capacity
    // to 20.
    auto* grown = static_cast<uint8_t***>(m_heap->Reallocate(
        m_blocks, m_capacity * sizeof(uint8_t**), (m_capacity + 4) * sizeof(uint8_t**)));
    if (!grown) return false;
    m_blocks = grown;
    m_capacity += 4;
  }
  auto* block = static_cast<uint8_t**>(m_heap->Allocate(kBlockEntries * sizeof(uint8_t*)));
  if (!block) return false;
  m_blocks[m_blockCount++] = block;
  return true;
}

void COutVector::Clear() {
  m_count = 0;
  while (m_blockCount > 1) m_heap->Free(m_blocks[--m_blockCount]);
}

}  // namespace drawfind
