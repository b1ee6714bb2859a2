// Bump allocator of records in zero-filled 4096-byte pages. A record's pool reference is
// page << 16 | offset; the same record sizes in the same order always give the same references.
// Each page is allocated kReadSlack bytes longer than records fill, so that the search may read
// 16 bytes from the start of any name, whatever its length.
#pragma once

#include <cstdint>

#include "drawfind/database/private_heap.h"
#include "drawfind/database/records.h"

namespace drawfind {

class CMemoryPool {
 public:
  static constexpr uint32_t kPageSize = 4096;
  static constexpr uint32_t kReadSlack = 16;

  // A quiet pool takes its pages without the heap's message when memory runs out (for copies
  // the database can do without).
  enum class Quiet { kNo, kYes };
  explicit CMemoryPool(CPrivateHeap* heap, Quiet quiet = Quiet::kNo);
  ~CMemoryPool();
  CMemoryPool(const CMemoryPool&) = delete;
  CMemoryPool& operator=(const CMemoryPool&) = delete;

  // nullptr when the heap fails or size exceeds a page; *reference receives the pool reference.
  uint8_t* Allocate(uint32_t size, uint32_t* reference = nullptr);
  uint8_t* Resolve(uint32_t reference) const {
    return reference >= kOrphanRef ? nullptr : m_pages[reference >> 16] + (reference & 0xFFFF);
  }
  // True when the reference names a byte inside an allocated page (checks stored references).
  bool Contains(uint32_t reference) const;
  // The reference of an address inside the pool, kNullRef for nullptr (linear in the page
  // count; meant for tests and tools, not for hot paths).
  uint32_t ReferenceOf(const uint8_t* record) const;

  uint32_t PageCount() const { return m_pageCount; }
  uint32_t FillLevel() const { return m_fill; }
  size_t BytesReserved() const { return static_cast<size_t>(m_pageCount) * kPageSize; }

 private:
  bool AddPage();
  // Zero-filled memory, asked for as the pool's quietness says.
  void* Take(size_t size);

  CPrivateHeap* m_heap;
  Quiet m_quiet;
  uint8_t** m_pages = nullptr;
  uint32_t m_pageCount = 0;
  uint32_t m_pageCapacity = 0;
  uint32_t m_fill = 0;
};

}  // namespace drawfind
