/*
 * Implements the paged write buffer. Appended bytes go into 4096-byte pages allocated from the
 * private heap and listed in a pointer array that grows by 32 slots, so earlier pages never move.
 * Patch overwrites 32-bit fields of the first page after later sections are appended. Write or
 * Bytes then emit each page's used bytes in order. A failed allocation sets the failed flag and
 * stops an append part way.
 */
#include "drawfind/storage/write_mgr.h"

#include <cstring>

#include "drawfind/storage/stored_file.h"

namespace drawfind {

CWriteMgr::CWriteMgr(CPrivateHeap* heap) : heap_(heap) {
  // If this array cannot be allocated, the capacity stays 0 and AddPage refuses every page, so
  // every non-empty Append fails.
  pages_ = static_cast<Page**>(heap_->Allocate(512 * sizeof(Page*)));
  if (pages_) pageCapacity_ = 512;
}

CWriteMgr::~CWriteMgr() {
  for (uint32_t i = 0; i < pageCount_; ++i) heap_->Free(pages_[i]);
  heap_->Free(pages_);
}

bool CWriteMgr::AddPage() {
  if (!pages_) return false;
  if (pageCount_ == pageCapacity_) {
    // When the array is full it grows by 32 slots. Only the pointer array is reallocated; the
    // pages themselves stay where they are.
    auto* grown = static_cast<Page**>(heap_->Reallocate(pages_, pageCapacity_ * sizeof(Page*),
                                                        (pageCapacity_ + 32) * sizeof(Page*)));
    if (!grown) return false;
    pages_ = grown;
    pageCapacity_ += 32;
  }
  auto* page = static_cast<Page*>(heap_->Allocate(sizeof(Page)));
  if (!page) return false;
  page->freeBytes = kPageSize;
  pages_[pageCount_++] = page;
  return true;
}

bool CWriteMgr::Append(const void* bytes, uint32_t length) {
  auto* from = static_cast<const uint8_t*>(bytes);
  while (length > 0) {
    // A new page is added only when the last one is full. For example, with 4090 bytes used,
    // appending 10 bytes puts 6 into that page and 4 into a new one.
    if ((pageCount_ == 0 || pages_[pageCount_ - 1]->freeBytes == 0) && !AddPage()) {
      failed_ = true;
      return false;
    }
    Page* page = pages_[pageCount_ - 1];
    uint32_t take = length < page->freeBytes ? length : page->freeBytes;
    std::memcpy(page->data + (kPageSize - page->freeBytes), from, take);
    page->freeBytes -= take;
    from += take;
    length -= take;
    total_ += take;
  }
  return true;
}

void CWriteMgr::Patch(uint32_t index, uint32_t value) {
  // Only bytes already appended to the first page can be patched. For example, index 3 covers
  // bytes 12 to 15 and needs at least 16 used bytes; otherwise the call does nothing.
  if (pageCount_ == 0 || 4 * index + 4 > kPageSize - pages_[0]->freeBytes) return;
  std::memcpy(pages_[0]->data + 4 * index, &value, 4);
}

bool CWriteMgr::Write(const std::u16string& path, uint32_t* error) const {
  std::unique_ptr<CStoredFile> file = CStoredFile::CreateForWriting(path, error);
  if (!file) return false;
  for (uint32_t i = 0; i < pageCount_; ++i) {
    // A page is added only when the previous one is full, so only the last page writes fewer than
    // kPageSize bytes.
    if (!file->Write(pages_[i]->data, kPageSize - pages_[i]->freeBytes, error)) return false;
  }
  return true;
}

std::string CWriteMgr::Bytes() const {
  std::string bytes;
  // Total counts every byte copied, so one reserve covers the whole result.
  bytes.reserve(total_);
  for (uint32_t i = 0; i < pageCount_; ++i) {
    bytes.append(reinterpret_cast<const char*>(pages_[i]->data), kPageSize - pages_[i]->freeBytes);
  }
  return bytes;
}

}  // namespace drawfind
