// Any bytes as a DWG file: the reader must find a preview or none, never read
// outside the file or its own buffer.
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
  return 0;
}
