// Any bytes as a DWG file: the readers must find a preview or none, never read
// outside the file or their own buffers, and a PNG found keeps its announced limits.
#include <cstdlib>

#include "gallery/preview/dwg_preview_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dx::CMemoryByteSource file(data, size);
  dx::DwgPreviewBitmap bitmap;
  if (dx::ReadDwgPreviewBitmap(file, bitmap)) {
    const uint64_t rowBytes = (uint64_t(bitmap.width) + 3) / 4 * 4;
    const uint64_t rows = bitmap.height < 0 ? -int64_t(bitmap.height) : bitmap.height;
    const uint64_t end =
        bitmap.headerLength + dx::DwgPreviewBitmap::kColourTableBytes + rowBytes * rows;
    if (end > bitmap.block.size()) std::abort();
  }
  dx::DwgPreviewPng png;
  if (dx::ReadDwgPreviewPng(file, png)) {
    if (png.bytes.size() < 24 || png.bytes.size() > size || png.width == 0 || png.height == 0 ||
        png.width > dx::kDwgMaxPngSide || png.height > dx::kDwgMaxPngSide) {
      std::abort();
    }
  }
  return 0;
}
