/*
 * Sits between the database containers and heap_backend, keeping an atomic tally of bytes held and
 * showing failure messages through the user interface. The tally uses the backend's reported block
 * size on both allocation and free. Reallocate always moves the data to a new block. A null handle
 * after a failed Create makes every allocation fail, with error 0 reported by Allocate.
 */
#include "drawfind/database/private_heap.h"

#include <algorithm>
#include <cstring>

#include "drawfind/database/heap_backend.h"

namespace drawfind {

CPrivateHeap::CPrivateHeap(CUserInterface* ui) : m_ui(ui) {
  unsigned long error = 0;
  m_handle = heap_backend::Create(&error);
  if (!m_handle) ReportFailure(u"创建堆句柄失败:", error);
}

CPrivateHeap::~CPrivateHeap() {
  Destroy();
}

void* CPrivateHeap::Allocate(size_t size, bool zeroFill) {
  unsigned long error = 0;
  void* block = m_handle ? heap_backend::Allocate(m_handle, size, zeroFill, &error) : nullptr;
  if (!block) {
    ReportFailure(u"申请内存失败:", error);
    return nullptr;
  }
  m_bytesInUse += heap_backend::BlockSize(m_handle, block);
  return block;
}

void* CPrivateHeap::TryAllocate(size_t size) {
  unsigned long error = 0;
  void* block = m_handle ? heap_backend::Allocate(m_handle, size, false, &error) : nullptr;
  if (block) m_bytesInUse += heap_backend::BlockSize(m_handle, block);
  return block;
}

void CPrivateHeap::Free(void* block) {
  if (!block || !m_handle) return;
  m_bytesInUse -= heap_backend::BlockSize(m_handle, block);
  heap_backend::Free(m_handle, block);
}

void* CPrivateHeap::Reallocate(void* block, size_t oldSize, size_t newSize) {
  // Even shrinking takes a new block. A null old block only allocates.
  void* grown = Allocate(newSize);
  if (!grown) return nullptr;
  if (block) {
    std::memcpy(grown, block, std::min(oldSize, newSize));
    Free(block);
  }
  return grown;
}

void CPrivateHeap::Destroy() {
  if (m_handle) heap_backend::Destroy(m_handle);
  m_handle = nullptr;
}

void CPrivateHeap::ReportFailure(const char16_t* message, unsigned long code) {
  // The error code is appended in decimal to the message before it is shown.
  if (m_ui) m_ui->ShowError(message + DecimalText(static_cast<long long>(code)));
}

}  // namespace drawfind
