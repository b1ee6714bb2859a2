/*
 * Locates a DWG preview by following a 4-byte little-endian seeker at a fixed offset to a preview
 * block, checking the block's sentinel, and then scanning fixed 9-byte entries for the first one
 * with the wanted code. FindEntry serves both readers and returns only a data range that lies
 * inside the file and is under the bitmap size limit. Each reader reads that range into a local
 * object and checks the header it needs. It moves the object into the caller's only on success, so
 * a failure leaves the output as it was.
 */
#include "gallery/preview/dwg_preview_reader.h"

#include <cstring>
#include <utility>

namespace dx {

bool CMemoryByteSource::ReadAt(uint64_t offset, void* buffer, size_t count) {
  // Checking offset first and then comparing count with m_size - offset keeps the subtraction from
  // wrapping, where offset + count could overflow for offsets near 2^64.
  if (offset > m_size || count > m_size - offset) return false;
  if (count == 0) return true;  // `buffer` may be null for an empty read
  std::memcpy(buffer, m_data + offset, count);
  return true;
}

namespace {

// Little-endian, as the seeker, the entry table and the bitmap header store their numbers: bytes
// 01 02 03 04 give 0x04030201.
uint32_t LoadU32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

uint16_t LoadU16(const uint8_t* bytes) {
  return uint16_t(bytes[0] | bytes[1] << 8);
}

// Fields of the bitmap header this reader relies on (BITMAPINFOHEADER layout).
constexpr uint32_t kMinHeaderLength = 40;
constexpr size_t kWidthField = 4;
constexpr size_t kHeightField = 8;
constexpr size_t kBitCountField = 14;
constexpr size_t kCompressionField = 16;
constexpr uint32_t kUncompressedRgb = 0;

// Fills headerLength, width and height only after every check passes. Example: a 13 x 7 picture
// with a 40-byte header has rows of 16 bytes, so it needs 40 + 1024 + 16 * 7 = 1176 bytes in the
// block.
bool CheckBitmapBlock(DwgPreviewBitmap& bitmap) {
  const std::vector<uint8_t>& block = bitmap.block;
  if (block.size() < kMinHeaderLength) return false;
  const uint32_t headerLength = LoadU32(block.data());
  if (headerLength < kMinHeaderLength || headerLength > block.size()) return false;
  const int32_t width = int32_t(LoadU32(block.data() + kWidthField));
  const int32_t height = int32_t(LoadU32(block.data() + kHeightField));
  if (LoadU16(block.data() + kBitCountField) != 8) return false;
  if (LoadU32(block.data() + kCompressionField) != kUncompressedRgb) return false;
  // A negative height is allowed for top-down rows. Refusing INT32_MIN keeps the row count at most
  // 2^31 - 1, so with width also below 2^31 the 64-bit product below cannot overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  // Rows are padded to a multiple of 4 bytes: width 13 gives (13 + 3) / 4 * 4 = 16.
  const uint64_t rowBytes = (uint64_t(width) + 3) / 4 * 4;
  const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
  const uint64_t needed =
      uint64_t(headerLength) + DwgPreviewBitmap::kColourTableBytes + rowBytes * rows;
  if (needed > block.size()) return false;
  bitmap.headerLength = headerLength;
  bitmap.width = width;
  bitmap.height = height;
  return true;
}

// The first entry with `code`: its data's place, checked against the file and the limit.
bool FindEntry(CByteSource& file, uint8_t code, uint64_t* start, uint32_t* size) {
  uint8_t seekerBytes[4];
  // Any failing read ends the lookup with false, including a seeker or head that lies past the
  // file end.
  if (!file.ReadAt(kDwgImageSeekerOffset, seekerBytes, sizeof seekerBytes)) return false;
  uint64_t position = LoadU32(seekerBytes);

  // Sentinel (16), overall size (4, unused), entry count (1).
  uint8_t head[21];
  if (!file.ReadAt(position, head, sizeof head)) return false;
  if (std::memcmp(head, kDwgPreviewSentinel, sizeof kDwgPreviewSentinel) != 0) return false;
  // The count is one byte, so at most 255 entries are scanned; each entry is a code (1), a start
  // (4) and a size (4).
  const unsigned entryCount = head[20];
  position += sizeof head;

  for (unsigned i = 0; i < entryCount; ++i, position += 9) {
    uint8_t entry[9];
    if (!file.ReadAt(position, entry, sizeof entry)) return false;
    if (entry[0] != code) continue;
    *start = LoadU32(entry + 1);
    *size = LoadU32(entry + 5);
    // A first matching entry that fails these checks ends the search with false; later entries
    // with the same code are not tried. start <= Size() is tested before Size() - start, so the
    // subtraction cannot wrap.
    return *size <= kDwgMaxBitmapBlockBytes && *start <= file.Size() &&
           *size <= file.Size() - *start;
  }
  return false;
}

// Big-endian, as PNG stores its chunk lengths and header fields.
uint32_t LoadBigU32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
         uint32_t(bytes[3]);
}

}  // namespace

bool ReadDwgPreviewBitmap(CByteSource& file, DwgPreviewBitmap& out) {
  uint64_t start = 0;
  uint32_t size = 0;
  if (!FindEntry(file, kDwgBitmapEntryCode, &start, &size)) return false;
  DwgPreviewBitmap bitmap;
  // size is at most kDwgMaxBitmapBlockBytes here. For a size of 0, data() may be null, which
  // ReadAt accepts for an empty read, and CheckBitmapBlock then refuses the block as too short.
  bitmap.block.resize(size);
  if (!file.ReadAt(start, bitmap.block.data(), size)) return false;
  if (!CheckBitmapBlock(bitmap)) return false;
  out = std::move(bitmap);
  return true;
}

bool ReadDwgPreviewPng(CByteSource& file, DwgPreviewPng& out) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Signature (8), header chunk length (4) and type (4), width (4), height (4).
  constexpr size_t kHeadBytes = 24;
  uint64_t start = 0;
  uint32_t size = 0;
  // Requiring size >= 24 before reading keeps the fixed header offsets used below inside
  // png.bytes.
  if (!FindEntry(file, kDwgPngEntryCode, &start, &size) || size < kHeadBytes) return false;
  DwgPreviewPng png;
  png.bytes.resize(size);
  if (!file.ReadAt(start, png.bytes.data(), size)) return false;
  const uint8_t* bytes = png.bytes.data();
  // The header chunk must come first, with length 13 and type IHDR; its first two data fields, at
  // offsets 16 and 20, are the width and height.
  if (std::memcmp(bytes, kSignature, sizeof kSignature) != 0 || LoadBigU32(bytes + 8) != 13 ||
      std::memcmp(bytes + 12, "IHDR", 4) != 0) {
    return false;
  }
  png.width = LoadBigU32(bytes + 16);
  png.height = LoadBigU32(bytes + 20);
  if (png.width == 0 || png.height == 0 || png.width > kDwgMaxPngSide ||
      png.height > kDwgMaxPngSide) {
    return false;
  }
  out = std::move(png);
  return true;
}

}  // namespace dx
