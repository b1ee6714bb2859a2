/*
 * Implements the paged write buffer. Appended bytes go into 4096-byte pages from the private heap,
 * listed in a pointer array that grows by 32 slots, so earlier pages never move and the header can
 * be patched in the first page afterwards. Write passes each page's used bytes, in order, both to
 * an atomic file and to a content hasher. The file replaces the target only on commit, and the
 * stamp describes exactly those bytes. A failed allocation sets the failed flag and stops an
 * append part way.
 */
#include "drawfind/storage/write_mgr.h"

#include <cstring>

#include "shared/base/file.h"

namespace drawfind {

CWriteMgr::CWriteMgr(CPrivateHeap* heap) : m_heap(heap) {
  // If this array cannot be allocated, the capacity stays 0 and AddPage refuses every page, so
  // every non-empty Append fails.
  m_pages = static_cast<Page**>(m_heap->Allocate(512 * sizeof(Page*)));
  if (m_pages) m_pageCapacity = 512;
}

CWriteMgr::~CWriteMgr() {
  for (uint32_t i = 0; i < m_pageCount; ++i) m_heap->Free(m_pages[i]);
  m_heap->Free(m_pages);
}

bool CWriteMgr::AddPage() {
  if (!m_pages) return false;
  if (m_pageCount == m_pageCapacity) {
    // When the array is full it grows by 32 slots. Only the pointer array moves; the pages keep
    // their addresses.
    auto* grown = static_cast<Page**>(m_heap->Reallocate(m_pages, m_pageCapacity * sizeof(Page*),
                                                         (m_pageCapacity + 32) * sizeof(Page*)));
    if (!grown) return false;
    m_pages = grown;
    m_pageCapacity += 32;
  }
  auto* page = static_cast<Page*>(m_heap->Allocate(sizeof(Page)));
  if (!page) return false;
  page->freeBytes = kPageSize;
  m_pages[m_pageCount++] = page;
  return true;
}

bool CWriteMgr::Append(const void* bytes, uint32_t length) {
  auto* from = static_cast<const uint8_t*>(bytes);
  while (length > 0) {
    // A new page is added only when the last one is full. For example, with 4090 bytes used,
    // appending 10 bytes puts 6 into that page and 4 into a new one.
    if ((m_pageCount == 0 || m_pages[m_pageCount - 1]->freeBytes == 0) && !AddPage()) {
      m_failed = true;
      return false;
    }
    Page* page = m_pages[m_pageCount - 1];
    uint32_t take = length < page->freeBytes ? length : page->freeBytes;
    std::memcpy(page->data + (kPageSize - page->freeBytes), from, take);
    page->freeBytes -= take;
    from += take;
    length -= take;
    m_total += take;
  }
  return true;
}

void CWriteMgr::Patch(uint32_t index, uint32_t value) {
  // Only bytes already appended to the first page can be patched. For example, index 3 covers
  // bytes 12 to 15 and needs at least 16 used bytes; otherwise the call does nothing.
  if (m_pageCount == 0 || 4 * index + 4 > kPageSize - m_pages[0]->freeBytes) return;
  std::memcpy(m_pages[0]->data + 4 * index, &value, 4);
}

bool CWriteMgr::Write(const std::u16string& path, uint32_t* error, CContentStamp* stamp) const {
  base::CAtomicFile file;
  CContentHasher hasher;
  bool written = file.Begin(path);
  // The loop stops at the first failed write, and the hasher has seen exactly the bytes given to
  // the file up to then.
  for (uint32_t i = 0; written && i < m_pageCount; ++i) {
    const uint32_t used = kPageSize - m_pages[i]->freeBytes;
    hasher.Add(m_pages[i]->data, used);
    written = file.Write(m_pages[i]->data, used);
  }
  // A failure in Begin, any Write or Commit ends here, and the error number comes from the shared
  // file layer's last error.
  if (!(written && file.Commit())) {
    *error = base::LastFileError().number;
    return false;
  }
  // The stamp is filled only on success, so after a failure the caller's stamp keeps its old
  // value.
  if (stamp) *stamp = hasher.Stamp();
  return true;
}

std::string CWriteMgr::Bytes() const {
  std::string bytes;
  bytes.reserve(m_total);
  for (uint32_t i = 0; i < m_pageCount; ++i) {
    bytes.append(reinterpret_cast<const char*>(m_pages[i]->data),
                 kPageSize - m_pages[i]->freeBytes);
  }
  return bytes;
}

}  // namespace drawfind
