/*
 * Generates sample drawing files that carry a preview picture, plus variants that reorder or
 * damage the preview data. A paletted picture, either solid or drawn pseudo-randomly from a seed,
 * is encoded as an 8-bit bottom-up bitmap block and/or as a minimal PNG. BuildDwgSample then packs
 * these into a 0x80-byte header, a preview block framed by sentinels with an entry table and entry
 * data, and filler bytes. After packing, it patches the finished bytes for the damaging variants.
 * Integers are little-endian, except inside the PNG, which is big-endian.
 */
#include "tools/dwggen/dwg_sample_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace dx {

// ParseDwgVariant searches this table in order, so the first entry with a matching name wins.
const std::array<DwgVariantName, 13> kDwgVariantNames = {{
    {DwgVariant::kGood, "good"},
    {DwgVariant::kBitmapLast, "bitmap-last"},
    {DwgVariant::kTwoBitmaps, "two-bitmaps"},
    {DwgVariant::kNoSentinel, "no-sentinel"},
    {DwgVariant::kNoBitmapEntry, "no-bitmap-entry"},
    {DwgVariant::kTruncated, "truncated"},
    {DwgVariant::kEntryPastEnd, "entry-past-end"},
    {DwgVariant::kSeekerPastEnd, "seeker-past-end"},
    {DwgVariant::kDepth24, "depth24"},
    {DwgVariant::kBlockTooSmall, "block-too-small"},
    {DwgVariant::kPng, "png"},
    {DwgVariant::kPngAfterDepth24, "png-after-depth24"},
    {DwgVariant::kPngBadSignature, "png-bad-signature"},
}};

// The comparison is exact and case-sensitive; `variant` is left untouched when no name matches.
bool ParseDwgVariant(std::string_view name, DwgVariant& variant) {
  for (const DwgVariantName& entry : kDwgVariantNames) {
    if (entry.name == name) {
      variant = entry.variant;
      return true;
    }
  }
  return false;
}

std::array<uint32_t, 256> SamplePalette() {
  std::array<uint32_t, 256> palette{};
  // These are 0xRRGGBB values, the same layout every palette entry uses below.
  const uint32_t first[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                              0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
  std::copy(std::begin(first), std::end(first), palette.begin());
  // The rest: a 6 x 6 x 6 colour cube, then a grey ramp.
  size_t i = 10;
  // The cube fills entries 10-225 (216 colours) in steps of 51, so each channel takes the values
  // 0, 51, ..., 255.
  for (uint32_t r = 0; r < 6; ++r)
    for (uint32_t g = 0; g < 6; ++g)
      for (uint32_t b = 0; b < 6; ++b) palette[i++] = (r * 51) << 16 | (g * 51) << 8 | b * 51;
  // The remaining 30 entries (226-255) are greys 8, 14, ..., 182.
  for (uint32_t grey = 0; i < palette.size(); ++i, ++grey) {
    const uint32_t level = 8 + grey * 6;
    palette[i] = level << 16 | level << 8 | level;
  }
  return palette;
}

PreviewPicture MakeSolidPicture(int width, int height, uint8_t index) {
  PreviewPicture picture;
  picture.width = width;
  picture.height = height;
  picture.palette = SamplePalette();
  // One palette index per pixel, row by row; the encoders below read it in that layout.
  picture.pixels.assign(size_t(width) * size_t(height), index);
  return picture;
}

namespace {

// Small deterministic generator so a seed always gives the same drawing.
class CSampleRandom {
 public:
  // The seed is multiplied by an odd constant, which maps distinct seeds to distinct starting
  // states.
  explicit CSampleRandom(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
  // A xorshift step with shifts 13, 17 and 5.
  uint32_t Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
  }
  // The modulo gives 0 to limit - 1; a limit of 0 or less yields 0, so callers may pass empty
  // ranges.
  int Below(int limit) { return limit > 0 ? int(Next() % uint32_t(limit)) : 0; }

 private:
  uint32_t m_state;
};

void Plot(PreviewPicture& picture, int x, int y, uint8_t index) {
  // Points outside the picture are dropped, so shapes may extend past the edges.
  if (x >= 0 && y >= 0 && x < picture.width && y < picture.height) picture.At(x, y) = index;
}

void DrawLine(PreviewPicture& picture, int x0, int y0, int x1, int y1, uint8_t index) {
  // Bresenham's line for all directions: dy is kept negative so that a single error term covers
  // both axes.
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Plot(picture, x0, y0, index);
    if (x0 == x1 && y0 == y1) break;
    const int twice = 2 * error;
    // When both tests pass, x and y both step, which draws a diagonal step.
    if (twice >= dy) error += dy, x0 += sx;
    if (twice <= dx) error += dx, y0 += sy;
  }
}

void DrawRectangle(PreviewPicture& picture, int left, int top, int right, int bottom,
                   uint8_t index) {
  DrawLine(picture, left, top, right, top, index);
  DrawLine(picture, right, top, right, bottom, index);
  DrawLine(picture, right, bottom, left, bottom, index);
  DrawLine(picture, left, bottom, left, top, index);
}

void DrawCircle(PreviewPicture& picture, int cx, int cy, int radius, uint8_t index) {
  // Midpoint circle: each step plots the eight symmetric points of one octant position. Points on
  // the diagonals and axes are plotted more than once, which leaves the same result.
  int x = radius, y = 0, error = 1 - radius;
  while (x >= y) {
    const int points[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                              {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& p : points) Plot(picture, cx + p[0], cy + p[1], index);
    ++y;
    if (error < 0) {
      error += 2 * y + 1;
    } else {
      --x;
      error += 2 * (y - x) + 1;
    }
  }
}

}  // namespace

PreviewPicture MakeDrawingPicture(int width, int height, uint32_t seed, bool blackGround) {
  PreviewPicture picture = MakeSolidPicture(width, height, blackGround ? kIndexBlack : kIndexWhite);
  CSampleRandom random(seed);
  const uint8_t ink = blackGround ? kIndexWhite : kIndexBlack;
  const uint8_t colours[] = {ink, ink, kIndexRed, kIndexBlue, kIndexGreen, kIndexMagenta};
  // `ink` appears twice among the six entries, so it is drawn twice as often as each other colour.
  auto colour = [&] { return colours[random.Below(int(sizeof colours))]; };
  // An outline of the block with a few parts inside it.
  const int left = width / 8 + random.Below(width / 8 + 1);
  const int top = height / 8 + random.Below(height / 8 + 1);
  const int right = width - 1 - width / 8 - random.Below(width / 8 + 1);
  const int bottom = height - 1 - height / 8 - random.Below(height / 8 + 1);
  DrawRectangle(picture, left, top, right, bottom, ink);
  const int parts = 2 + random.Below(4);
  for (int i = 0; i < parts; ++i) {
    const int cx = left + random.Below(right - left + 1);
    const int cy = top + random.Below(bottom - top + 1);
    // For a 64 by 64 picture the size is 2-17.
    const int size = 2 + random.Below(std::max(1, std::min(width, height) / 4));
    switch (random.Below(3)) {
      case 0:
        DrawCircle(picture, cx, cy, size, colour());
        break;
      case 1:
        DrawRectangle(picture, cx - size, cy - size / 2, cx + size, cy + size / 2, colour());
        break;
      default:
        DrawLine(picture, left, cy, right, cy, colour());
        break;
    }
  }
  // Short diagonal hatch lines rise from the bottom edge by a third of the outline's height,
  // spaced 4 to 7 pixels apart.
  for (int x = left; x <= right; x += 4 + random.Below(4)) {
    DrawLine(picture, x, bottom, std::min(right, x + (bottom - top) / 3),
             bottom - (bottom - top) / 3, kIndexDarkGrey);
  }
  return picture;
}

namespace {

// This overwrites four bytes in place, so `out` must already hold at least `at` + 4 bytes.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

constexpr uint8_t kSentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                   0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
// Closes the preview block in real drawings: the sentinel's complement.
constexpr uint8_t kEndSentinel[16] = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                      0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};
constexpr uint8_t kHeaderEntryCode = 1;
constexpr uint8_t kBitmapEntryCode = 2;
constexpr uint8_t kMetafileEntryCode = 3;
constexpr uint8_t kPngEntryCode = 6;
constexpr size_t kPreviewBlockOffset = 0x80;

struct PendingEntry {
  uint8_t code;
  std::vector<uint8_t> data;
};

}  // namespace

namespace {

void AppendBigU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The reflected CRC-32 polynomial used by PNG chunk checksums.
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

void AppendChunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data) {
  AppendBigU32(png, uint32_t(data.size()));
  const size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  // The checksum covers the chunk type and data but not the length field.
  AppendBigU32(png, Crc32(png.data() + typeAt, png.size() - typeAt));
}

}  // namespace

std::vector<uint8_t> EncodePng(const PreviewPicture& picture) {
  // Filter byte 0 and the RGB triples of each row.
  std::vector<uint8_t> raw;
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t colour = picture.palette[picture.At(x, y)];
      raw.push_back(uint8_t(colour >> 16));
      raw.push_back(uint8_t(colour >> 8));
      raw.push_back(uint8_t(colour));
    }
  }
  // A zlib stream of stored blocks (at most 65,535 bytes each) and its Adler-32.
  std::vector<uint8_t> zlib = {0x78, 0x01};
  // The `at == 0` test makes empty pixel data still emit one final, empty stored block.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t length = std::min<size_t>(65535, raw.size() - at);
    // The final-block bit is set on the last block; the remaining block-type bits are 0, meaning
    // stored.
    zlib.push_back(at + length >= raw.size() ? 1 : 0);
    zlib.push_back(uint8_t(length));
    zlib.push_back(uint8_t(length >> 8));
    // The length and its complement follow as little-endian pairs. A 20 by 10 picture has 610 raw
    // bytes (0x262), giving 01 62 02 9D FD.
    zlib.push_back(uint8_t(~length));
    zlib.push_back(uint8_t(~length >> 8));
    zlib.insert(zlib.end(), raw.begin() + long(at), raw.begin() + long(at + length));
    if (raw.empty()) break;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  AppendBigU32(zlib, b << 16 | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  AppendBigU32(header, uint32_t(picture.width));
  AppendBigU32(header, uint32_t(picture.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", zlib);
  AppendChunk(png, "IEND", {});
  return png;
}

std::vector<uint8_t> BuildPreviewBitmapBlock(const PreviewPicture& picture) {
  std::vector<uint8_t> block;
  // Bitmap rows are padded to a multiple of four bytes, so a width of 10 takes 12 bytes per row.
  const size_t rowBytes = (size_t(picture.width) + 3) / 4 * 4;
  // The block opens with the 40-byte bitmap info header, followed by a 1024-byte palette. The
  // pixels therefore start at byte 1064 of the block, which the damaging variants rely on.
  AppendU32(block, 40);
  AppendU32(block, uint32_t(picture.width));
  AppendU32(block, uint32_t(picture.height));
  AppendU16(block, 1);  // planes
  AppendU16(block, 8);  // bits per pixel
  AppendU32(block, 0);  // uncompressed
  AppendU32(block, uint32_t(rowBytes * size_t(picture.height)));
  AppendU32(block, 0);
  AppendU32(block, 0);
  AppendU32(block, 0);  // colours used: all 256
  AppendU32(block, 0);
  for (uint32_t colour : picture.palette) {
    block.push_back(uint8_t(colour));        // blue
    block.push_back(uint8_t(colour >> 8));   // green
    block.push_back(uint8_t(colour >> 16));  // red
    block.push_back(0);
  }
  // Rows are written bottom-up, last picture row first.
  for (int y = picture.height - 1; y >= 0; --y) {
    const uint8_t* row = picture.pixels.data() + size_t(y) * size_t(picture.width);
    block.insert(block.end(), row, row + picture.width);
    block.insert(block.end(), rowBytes - size_t(picture.width), 0);
  }
  return block;
}

std::vector<uint8_t> BuildDwgSample(const PreviewPicture& picture, DwgVariant variant,
                                    const PreviewPicture* second) {
  std::vector<PendingEntry> entries;
  std::vector<uint8_t> bitmap = BuildPreviewBitmapBlock(picture);
  // Byte 14 of the block is the low byte of the bits-per-pixel field; the pixel data stays 8-bit.
  if (variant == DwgVariant::kDepth24 || variant == DwgVariant::kPngAfterDepth24) bitmap[14] = 24;
  std::vector<uint8_t> header(80, 0);
  std::vector<uint8_t> metafile(64, 0x33);
  switch (variant) {
    case DwgVariant::kBitmapLast:
      entries = {
          {kHeaderEntryCode, header}, {kMetafileEntryCode, metafile}, {kBitmapEntryCode, bitmap}};
      break;
    case DwgVariant::kTwoBitmaps:
      entries = {{kHeaderEntryCode, header},
                 {kBitmapEntryCode, bitmap},
                 {kBitmapEntryCode, BuildPreviewBitmapBlock(second ? *second : picture)}};
      break;
    case DwgVariant::kNoBitmapEntry:
      entries = {{kHeaderEntryCode, header}, {kMetafileEntryCode, metafile}};
      break;
    case DwgVariant::kPng:
    case DwgVariant::kPngBadSignature:
      entries = {{kHeaderEntryCode, header},
                 {kPngEntryCode, EncodePng(picture)},
                 {kMetafileEntryCode, metafile}};
      // This changes the first byte of the PNG signature from 0x89 to 0x88.
      if (variant == DwgVariant::kPngBadSignature) entries[1].data[0] = 0x88;
      break;
    case DwgVariant::kPngAfterDepth24:
      entries = {{kHeaderEntryCode, header},
                 {kBitmapEntryCode, bitmap},
                 {kPngEntryCode, EncodePng(picture)}};
      break;
    default:
      entries = {
          {kHeaderEntryCode, header}, {kBitmapEntryCode, bitmap}, {kMetafileEntryCode, metafile}};
      break;
  }

  std::vector<uint8_t> file(kPreviewBlockOffset, 0);
  const char version[] = "AC1018";
  std::copy(version, version + 6, file.begin());
  // Offset 0x0D of the header holds the file position of the preview block.
  PutU32(file, 0x0D, uint32_t(kPreviewBlockOffset));

  // The table is the 16-byte sentinel, a 4-byte data size, a 1-byte entry count, and 9 bytes per
  // entry (code, offset, size). With three entries that is 48 bytes, so the data starts at byte
  // 176.
  const size_t tableBytes = 21 + 9 * entries.size();
  size_t dataOffset = kPreviewBlockOffset + tableBytes;
  size_t overall = 0;
  for (const PendingEntry& entry : entries) overall += entry.data.size();
  // The zero-filled header is extended by 16 bytes to make room for the sentinel copied just after
  // it.
  file.resize(kPreviewBlockOffset + sizeof kSentinel);
  std::copy(std::begin(kSentinel), std::end(kSentinel), file.begin() + kPreviewBlockOffset);
  AppendU32(file, uint32_t(overall));
  file.push_back(uint8_t(entries.size()));
  size_t bitmapEntryStartField = 0;
  for (const PendingEntry& entry : entries) {
    file.push_back(entry.code);
    // This records where the first bitmap entry's offset field lies; its size field follows 4
    // bytes later. The damaging variants patch these fields.
    if (entry.code == kBitmapEntryCode && bitmapEntryStartField == 0) {
      bitmapEntryStartField = file.size();
    }
    AppendU32(file, uint32_t(dataOffset));
    AppendU32(file, uint32_t(entry.data.size()));
    // Entry offsets are absolute file positions, taken in the same order in which the data is
    // appended below.
    dataOffset += entry.data.size();
  }
  for (const PendingEntry& entry : entries)
    file.insert(file.end(), entry.data.begin(), entry.data.end());
  file.insert(file.end(), std::begin(kEndSentinel), std::end(kEndSentinel));
  // Stand-in for the drawing's own sections, which the gallery never reads.
  file.insert(file.end(), 256, 0x5A);

  switch (variant) {
    case DwgVariant::kNoSentinel:
      // This flips one byte of the sentinel.
      file[kPreviewBlockOffset + 5] ^= 0xFF;
      break;
    case DwgVariant::kTruncated: {
      // Cut in the middle of the bitmap's pixel rows.
      const size_t bitmapStart = kPreviewBlockOffset + tableBytes + header.size();
      // The cut keeps the info header and palette plus half of the pixel bytes. For a 64 by 48
      // picture, that is 1064 + 1536 bytes of the bitmap.
      file.resize(bitmapStart + 40 + 1024 + (bitmap.size() - 40 - 1024) / 2);
      break;
    }
    case DwgVariant::kEntryPastEnd:
      // The bitmap entry's offset is set to 16 bytes beyond the file's end.
      PutU32(file, bitmapEntryStartField, uint32_t(file.size() + 16));
      break;
    case DwgVariant::kSeekerPastEnd:
      // The header's preview position is set to 100 bytes beyond the file's end.
      PutU32(file, 0x0D, uint32_t(file.size() + 100));
      break;
    case DwgVariant::kBlockTooSmall:
      // The size field claims 1065 bytes: the info header and palette plus a single pixel byte.
      PutU32(file, bitmapEntryStartField + 4, uint32_t(40 + 1024 + 1));
      break;
    default:
      break;
  }
  return file;
}

bool WriteBytesToFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
#ifdef _WIN32
  // On Windows the path's native string is wide, so the wide-character open is used.
  std::FILE* file = _wfopen(path.c_str(), L"wb");
#else
  std::FILE* file = std::fopen(path.c_str(), "wb");
#endif
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered write errors may show up only at close, so both the write and fclose must succeed.
  return std::fclose(file) == 0 && written;
}

}  // namespace dx
