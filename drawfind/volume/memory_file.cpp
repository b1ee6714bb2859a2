/*
 * Wraps a byte string as a CFile whose reads are bounds-checked copies out of memory.
 */
#include <cstring>

#include "drawfind/volume/file_io.h"

namespace drawfind {
namespace {

class CMemoryFile : public CFile {
 public:
  explicit CMemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}
  bool ReadAt(uint64_t offset, void* buffer, uint32_t size) override {
    // Comparing size with the bytes left after offset, instead of adding offset and size, cannot
    // overflow. A zero-byte read exactly at the end succeeds.
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    if (size > 0) std::memcpy(buffer, bytes_.data() + offset, size);
    return true;
  }
  uint64_t Size() override { return bytes_.size(); }

 private:
  std::string bytes_;
};

}  // namespace

std::unique_ptr<CFile> MakeMemoryFile(std::string bytes) {
  return std::make_unique<CMemoryFile>(std::move(bytes));
}

}  // namespace drawfind
