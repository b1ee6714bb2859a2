/*
 * Backs heap_backend with a private Win32 heap. HeapCreate gets no maximum size, so the heap can
 * grow. Zero-filling maps to HEAP_ZERO_MEMORY, and failures report GetLastError through *error.
 */
#include <windows.h>

#include "drawfind/database/heap_backend.h"

namespace drawfind::heap_backend {

void* Create(unsigned long* error) {
  HANDLE heap = HeapCreate(0, 0, 0);
  if (!heap) *error = GetLastError();
  return heap;
}

void* Allocate(void* heap, size_t size, bool zeroFill, unsigned long* error) {
  void* block = HeapAlloc(static_cast<HANDLE>(heap), zeroFill ? HEAP_ZERO_MEMORY : 0, size);
  if (!block) *error = GetLastError();
  return block;
}

void Free(void* heap, void* block) {
  HeapFree(static_cast<HANDLE>(heap), 0, block);
}

size_t BlockSize(void* heap, void* block) {
  return HeapSize(static_cast<HANDLE>(heap), 0, block);
}

void Destroy(void* heap) {
  HeapDestroy(static_cast<HANDLE>(heap));
}

}  // namespace drawfind::heap_backend
