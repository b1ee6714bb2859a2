#include <malloc.h>

#include <cerrno>
#include <cstdlib>

#include "drawfind/database/heap_backend.h"

namespace drawfind::heap_backend {

// The C allocator is already growable; a non-null token stands for the heap.
void* Create(unsigned long*) {
  static int token;
  return &token;
}

void* Allocate(void*, size_t size, bool zeroFill, unsigned long* error) {
  void* block = zeroFill ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
  if (!block) *error = static_cast<unsigned long>(ENOMEM);
  return block;
}

void Free(void*, void* block) {
  std::free(block);
}

size_t BlockSize(void*, void* block) {
  return malloc_usable_size(block);
}

void Destroy(void*) {}

}  // namespace drawfind::heap_backend
