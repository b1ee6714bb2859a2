/*
 * Wraps the heap backend, counting live bytes and reporting failures through the user interface.
 * Allocate, and so Reallocate, show a message with the system error number when memory runs out;
 * TryAllocate stays silent. The count adds and subtracts the backend's own block size, so frees
 * balance allocations. After a failed Create the handle is null: allocations fail and Free does
 * nothing.
 */
#include "drawfind/database/private_heap.h"

#include <algorithm>
#include <cstring>

#include "drawfind/database/heap_backend.h"

namespace drawfind {

CPrivateHeap::CPrivateHeap(CUserInterface* ui) : ui_(ui) {
  unsigned long error = 0;
  handle_ = heap_backend::Create(&error);
  if (!handle_) ReportFailure(u"创建堆句柄失败:", error);
}

CPrivateHeap::~CPrivateHeap() {
  Destroy();
}

void* CPrivateHeap::Allocate(size_t size, bool zeroFill) {
  unsigned long error = 0;
  void* block = handle_ ? heap_backend::Allocate(handle_, size, zeroFill, &error) : nullptr;
  if (!block) {
    ReportFailure(u"申请内存失败:", error);
    return nullptr;
  }
  bytesInUse_ += heap_backend::BlockSize(handle_, block);
  return block;
}

void* CPrivateHeap::TryAllocate(size_t size) {
  unsigned long error = 0;
  void* block = handle_ ? heap_backend::Allocate(handle_, size, false, &error) : nullptr;
  if (block) bytesInUse_ += heap_backend::BlockSize(handle_, block);
  return block;
}

void CPrivateHeap::Free(void* block) {
  if (!block || !handle_) return;
  bytesInUse_ -= heap_backend::BlockSize(handle_, block);
  heap_backend::Free(handle_, block);
}

void* CPrivateHeap::Reallocate(void* block, size_t oldSize, size_t newSize) {
  void* grown = Allocate(newSize);
  if (!grown) return nullptr;
  if (block) {
    std::memcpy(grown, block, std::min(oldSize, newSize));
    Free(block);
  }
  return grown;
}

void CPrivateHeap::Destroy() {
  if (handle_) heap_backend::Destroy(handle_);
  handle_ = nullptr;
}

void CPrivateHeap::ReportFailure(const char16_t* message, unsigned long code) {
  // The shown text is the message followed by the code in decimal; with no interface nothing is
  // shown.
  if (ui_) ui_->ShowError(message + DecimalText(static_cast<long long>(code)));
}

}  // namespace drawfind
