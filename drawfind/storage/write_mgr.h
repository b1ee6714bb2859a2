// The write buffer a database file is collected in before it is written: 4096-byte pages, so
// that appending never moves what was appended before, and the header's offset fields can be
// patched in the first page once the sections' positions are known.
#pragma once

#include <cstdint>
#include <string>

#include "drawfind/database/private_heap.h"
#include "drawfind/storage/pair_mark.h"

namespace drawfind {

class CWriteMgr {
 public:
  static constexpr uint32_t kPageSize = 4096;

  explicit CWriteMgr(CPrivateHeap* heap);
  ~CWriteMgr();
  CWriteMgr(const CWriteMgr&) = delete;
  CWriteMgr& operator=(const CWriteMgr&) = delete;

  // False when memory ran out; the buffer then holds a prefix of what was appended, and
  // Failed() stays true.
  bool Append(const void* bytes, uint32_t length);
  bool Failed() const { return m_failed; }
  bool Append32(uint32_t value) { return Append(&value, 4); }
  uint64_t Total() const { return m_total; }
  // Overwrites the 32-bit value at byte 4 * index of the first page.
  void Patch(uint32_t index, uint32_t value);
  // Writes each page's used bytes to a new file that replaces `path` only once it is whole and
  // flushed; false and *error (a Windows error number) on failure, the old file left as it was.
  // `stamp`, when given, receives the size and hash of what was written.
  bool Write(const std::u16string& path, uint32_t* error, CContentStamp* stamp = nullptr) const;
  // The bytes appended so far, in one piece (tests and tools).
  std::string Bytes() const;

 private:
  struct Page {
    uint32_t freeBytes;
    uint8_t data[kPageSize];
  };
  bool AddPage();

  CPrivateHeap* m_heap;
  Page** m_pages = nullptr;
  uint32_t m_pageCount = 0;
  uint32_t m_pageCapacity = 0;
  uint64_t m_total = 0;
  bool m_failed = false;
};

}  // namespace drawfind
