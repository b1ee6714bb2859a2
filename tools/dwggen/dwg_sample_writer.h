// Writes sample DWG files that carry only what the gallery reads: the image
// seeker at 0x0D and a preview block whose bitmap entry holds an 8-bit
// picture, or whose PNG entry holds it as newer drawings do. Broken variants reproduce the damaged
// and foreign files the reader must turn away. Used by the tests, the demo libraries and the fuzz
// corpus.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dx {

// An 8-bit picture: palette of 0x00RRGGBB colours, pixels row by row from the top.
struct PreviewPicture {
  int width = 0;
  int height = 0;
  std::array<uint32_t, 256> palette{};
  std::vector<uint8_t> pixels;

  uint8_t& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Palette indexes of the sample palette (the drawing editor's first colours).
enum SamplePaletteIndex : uint8_t {
  kIndexBlack = 0,
  kIndexRed = 1,
  kIndexYellow = 2,
  kIndexGreen = 3,
  kIndexCyan = 4,
  kIndexBlue = 5,
  kIndexMagenta = 6,
  kIndexWhite = 7,
  kIndexDarkGrey = 8,
  kIndexLightGrey = 9,
};

std::array<uint32_t, 256> SamplePalette();

// A filled picture of one palette index.
PreviewPicture MakeSolidPicture(int width, int height, uint8_t index);

// Line art in the manner of a block preview: a few outlines, circles and
// hatch lines in drawing colours, placed by `seed`, on white or black ground.
PreviewPicture MakeDrawingPicture(int width, int height, uint32_t seed, bool blackGround);

enum class DwgVariant {
  kGood,             // header, bitmap and metafile entries, in that order
  kBitmapLast,       // the bitmap entry follows the other entries
  kTwoBitmaps,       // two bitmap entries; the second holds `second`
  kNoSentinel,       // one byte of the sentinel changed
  kNoBitmapEntry,    // only header and metafile entries
  kTruncated,        // the file ends inside the bitmap's pixel rows
  kEntryPastEnd,     // the bitmap entry's start lies beyond the end of the file
  kSeekerPastEnd,    // the image seeker points beyond the end of the file
  kDepth24,          // the bitmap header announces 24 bits per pixel
  kBlockTooSmall,    // the bitmap entry's size leaves out most pixel rows
  kPng,              // header, PNG and metafile entries: the preview of newer drawings
  kPngAfterDepth24,  // an unusable 24-bit bitmap entry, then the PNG entry
  kPngBadSignature,  // the PNG entry's first byte changed
};

// Every variant with its command-line name.
struct DwgVariantName {
  DwgVariant variant;
  std::string_view name;
};
extern const std::array<DwgVariantName, 13> kDwgVariantNames;
bool ParseDwgVariant(std::string_view name, DwgVariant& variant);

// The whole file. `second` is used by kTwoBitmaps only (defaults to `picture`).
std::vector<uint8_t> BuildDwgSample(const PreviewPicture& picture, DwgVariant variant,
                                    const PreviewPicture* second = nullptr);

// The bitmap block alone: header, colour table and bottom-up pixel rows.
std::vector<uint8_t> BuildPreviewBitmapBlock(const PreviewPicture& picture);

// The picture as a PNG file: 8-bit RGB, rows from the top, stored (uncompressed) deflate
// blocks, as the preview entry of newer drawings carries it.
std::vector<uint8_t> EncodePng(const PreviewPicture& picture);

bool WriteBytesToFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace dx
