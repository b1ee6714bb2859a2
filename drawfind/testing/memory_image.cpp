/*
 * Serves a byte string as the byte source under the image volume device, so an NTFS image held in
 * memory is read through the same device code as an image file.
 */
#include "drawfind/testing/memory_image.h"

#include <cstring>

#include "drawfind/volume/byte_source.h"
#include "drawfind/volume/image_volume_device.h"

namespace drawfind::test {
namespace {

class CMemoryByteSource : public CByteSource {
 public:
  explicit CMemoryByteSource(std::string bytes) : m_bytes(std::move(bytes)) {}
  bool ReadAt(uint64_t offset, void* buffer, uint32_t size) override {
    // The range is checked as two comparisons, so offset plus size cannot overflow. For example, a
    // 100-byte image accepts offset 96 with size 4, and size 0 at offset 100, but not offset 96
    // with size 8.
    if (offset > m_bytes.size() || size > m_bytes.size() - offset) return false;
    if (size > 0) std::memcpy(buffer, m_bytes.data() + offset, size);
    return true;
  }
  uint64_t Size() override { return m_bytes.size(); }

 private:
  std::string m_bytes;
};

}  // namespace

std::unique_ptr<CVolumeDevice> OpenMemoryImageVolume(std::string image, uint32_t* error) {
  return OpenImageVolumeDevice(std::make_unique<CMemoryByteSource>(std::move(image)), error);
}

}  // namespace drawfind::test
