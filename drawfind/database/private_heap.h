// The one growable private heap every container of the directory database draws from.
#pragma once

#include <atomic>
#include <cstddef>

#include "drawfind/database/user_interface.h"

namespace drawfind {

class CPrivateHeap {
 public:
  // Creates the heap; a failure shows "创建堆句柄失败:%d" and leaves the heap unusable
  // (every allocation then fails).
  explicit CPrivateHeap(CUserInterface* ui);
  ~CPrivateHeap();
  CPrivateHeap(const CPrivateHeap&) = delete;
  CPrivateHeap& operator=(const CPrivateHeap&) = delete;

  // nullptr after showing "申请内存失败:%d".
  void* Allocate(size_t size, bool zeroFill = false);
  // nullptr without a message: for working memory the caller can do without.
  void* TryAllocate(size_t size);
  void Free(void* block);
  // Allocates the new size, copies the smaller of the two sizes, frees the old block.
  // On failure the old block stays valid and nullptr is returned.
  void* Reallocate(void* block, size_t oldSize, size_t newSize);
  void Destroy();

  // Bytes currently held by live allocations (for memory figures).
  size_t BytesInUse() const { return m_bytesInUse.load(std::memory_order_relaxed); }

 private:
  void ReportFailure(const char16_t* message, unsigned long code);

  CUserInterface* m_ui;
  void* m_handle = nullptr;
  // Journal readers allocate on their own threads.
  std::atomic<size_t> m_bytesInUse{0};
};

}  // namespace drawfind
