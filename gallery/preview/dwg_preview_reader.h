// Finds the preview stored inside a DWG drawing: the 256-colour bitmap, or the PNG picture
// that drawings of newer editors keep instead.
//
// Only the preview block is read: the 4-byte image seeker at 0x0D, the block
// head (sentinel, overall size, entry count), the entry table up to the first
// entry of the wanted kind, and that entry's data. Every read is checked against
// the file's size, so a damaged or foreign file simply has no preview.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dx {

// Random access to the bytes of one file. Implemented over a Win32 file handle,
// a C stream (native tools and tests) or a memory buffer (fuzzing).
class CByteSource {
 public:
  virtual ~CByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Copies exactly `count` bytes from `offset`; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
};

class CMemoryByteSource : public CByteSource {
 public:
  CMemoryByteSource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint64_t Size() const override { return m_size; }
  bool ReadAt(uint64_t offset, void* buffer, size_t count) override;

 private:
  const uint8_t* m_data;
  size_t m_size;
};

// The bitmap block of a preview: a device-independent bitmap without file
// header. `block` holds the header, the 256-entry colour table (blue, green,
// red, reserved) and the pixel rows, exactly as stored in the drawing.
struct DwgPreviewBitmap {
  uint32_t headerLength = 0;
  int32_t width = 0;
  int32_t height = 0;  // as stored: negative means top-down rows
  std::vector<uint8_t> block;

  const uint8_t* ColourTable() const { return block.data() + headerLength; }
  const uint8_t* Pixels() const { return block.data() + headerLength + kColourTableBytes; }

  static constexpr size_t kColourTableBytes = 256 * 4;
};

inline constexpr uint64_t kDwgImageSeekerOffset = 0x0D;
inline constexpr uint8_t kDwgPreviewSentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                                    0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
inline constexpr uint8_t kDwgBitmapEntryCode = 2;
inline constexpr uint8_t kDwgPngEntryCode = 6;
// A PNG preview larger than this on either side is not a preview; refusing it bounds the
// picture the platform decodes.
inline constexpr uint32_t kDwgMaxPngSide = 4096;
// Larger bitmap blocks are not previews; refusing them bounds the allocation.
inline constexpr uint32_t kDwgMaxBitmapBlockBytes = 64u << 20;

// Reads the first bitmap entry's block. False (and `out` untouched) when the
// file has no usable 8-bit preview: too short, wrong sentinel, no bitmap
// entry, an entry reaching outside the file, a block too small for header,
// colour table and pixels, a depth other than 8 bits, or compressed pixels.
bool ReadDwgPreviewBitmap(CByteSource& file, DwgPreviewBitmap& out);

// The PNG picture of a preview: the whole PNG file as stored, and the size its header
// announces. Decoding it is the platform's.
struct DwgPreviewPng {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bytes;
};

// Reads the first PNG entry. False (and `out` untouched) when there is none, or it reaches
// outside the file, or it does not start with the PNG signature and a 13-byte header chunk
// announcing a picture of 1 to kDwgMaxPngSide pixels on each side.
bool ReadDwgPreviewPng(CByteSource& file, DwgPreviewPng& out);

}  // namespace dx
