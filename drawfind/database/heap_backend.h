// The system heap under CPrivateHeap: HeapCreate on Windows, the C allocator elsewhere.
#pragma once

#include <cstddef>

namespace drawfind::heap_backend {

// nullptr on failure; *error receives the system error number.
void* Create(unsigned long* error);
void* Allocate(void* heap, size_t size, bool zeroFill, unsigned long* error);
void Free(void* heap, void* block);
// Size of a live block as the system sees it.
size_t BlockSize(void* heap, void* block);
void Destroy(void* heap);

}  // namespace drawfind::heap_backend
