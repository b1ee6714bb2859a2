/*
 * Tests the DWG preview readers on memory copies of sample drawings made by BuildDwgSample, in
 * good form and in named variants that rearrange or damage the preview block. Bitmap results are
 * compared pixel by pixel through IndexAt, which undoes the bitmap's row order. PNG results are
 * compared by their announced size and their stored bytes. Other tests patch single fields at
 * offsets that follow the sample's layout: the block at 0x80, a 21-byte head, three 9-byte
 * entries, 80 bytes of header data, then the bitmap. Failed reads are checked to leave the output
 * empty.
 */
#include "gallery/preview/dwg_preview_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tools/dwggen/dwg_sample_writer.h"

namespace dx {
namespace {

// The source only points into `file`, which outlives the call, and the reader keeps no reference
// after it returns.
bool Read(const std::vector<uint8_t>& file, DwgPreviewBitmap& bitmap) {
  CMemoryByteSource source(file.data(), file.size());
  return ReadDwgPreviewBitmap(source, bitmap);
}

// Palette index of pixel (x, y) counted from the top, whatever the row order.
uint8_t IndexAt(const DwgPreviewBitmap& bitmap, int x, int y) {
  // Rows are padded to 4 bytes as in the reader. A positive height stores rows bottom-up, so with
  // height 7 the top row y = 0 is stored row 6; a negative height uses y as the row directly.
  const size_t rowBytes = (size_t(bitmap.width) + 3) / 4 * 4;
  const int row = bitmap.height > 0 ? bitmap.height - 1 - y : y;
  return bitmap.Pixels()[size_t(row) * rowBytes + size_t(x)];
}

TEST(DwgPreviewReader, ReadsPictureColourTableAndPixels) {
  PreviewPicture picture = MakeDrawingPicture(13, 7, 3, false);
  picture.At(0, 0) = kIndexRed;
  picture.At(12, 6) = kIndexBlue;
  DwgPreviewBitmap bitmap;
  ASSERT_TRUE(Read(BuildDwgSample(picture, DwgVariant::kGood), bitmap));
  EXPECT_EQ(bitmap.headerLength, 40u);
  EXPECT_EQ(bitmap.width, 13);
  EXPECT_EQ(bitmap.height, 7);
  // The colour table is stored blue, green, red, reserved.
  const uint8_t* red = bitmap.ColourTable() + 4 * kIndexRed;
  // Byte 0 is blue and byte 2 is red, so kIndexRed must read 0x00 and 0xFF there; green is not
  // checked.
  EXPECT_EQ(red[0], 0x00);
  EXPECT_EQ(red[2], 0xFF);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      ASSERT_EQ(IndexAt(bitmap, x, y), picture.At(x, y)) << x << "," << y;
    }
  }
}

TEST(DwgPreviewReader, VariantsOfTheEntryTableAndDamage) {
  const PreviewPicture first = MakeSolidPicture(20, 10, kIndexRed);
  const PreviewPicture second = MakeSolidPicture(30, 15, kIndexBlue);
  struct Case {
    DwgVariant variant;
    bool found;
  };
  const Case cases[] = {
      {DwgVariant::kGood, true},           {DwgVariant::kBitmapLast, true},
      {DwgVariant::kTwoBitmaps, true},     {DwgVariant::kNoSentinel, false},
      {DwgVariant::kNoBitmapEntry, false}, {DwgVariant::kTruncated, false},
      {DwgVariant::kEntryPastEnd, false},  {DwgVariant::kSeekerPastEnd, false},
      {DwgVariant::kDepth24, false},       {DwgVariant::kBlockTooSmall, false},
      {DwgVariant::kPng, false},           {DwgVariant::kPngAfterDepth24, false},
  };
  for (const Case& c : cases) {
    DwgPreviewBitmap bitmap;
    // second is 30 wide and first 20, so a width of 20 after reading shows which picture's entry
    // was used.
    const bool found = Read(BuildDwgSample(first, c.variant, &second), bitmap);
    EXPECT_EQ(found, c.found) << int(c.variant);
    if (found) {
      // With two bitmap entries the first one wins.
      EXPECT_EQ(bitmap.width, 20) << int(c.variant);
      EXPECT_EQ(IndexAt(bitmap, 0, 0), kIndexRed);
    } else {
      // An empty block shows that a failed read did not touch `bitmap`.
      EXPECT_TRUE(bitmap.block.empty());
    }
  }
}

bool ReadPng(const std::vector<uint8_t>& file, DwgPreviewPng& png) {
  CMemoryByteSource source(file.data(), file.size());
  return ReadDwgPreviewPng(source, png);
}

TEST(DwgPreviewReader, PngPreviewsOfNewerDrawings) {
  const PreviewPicture picture = MakeDrawingPicture(37, 21, 4, false);
  struct Case {
    DwgVariant variant;
    bool found;
  };
  // The PNG reader looks only at entries with the PNG code, so kPngAfterDepth24 still gives a
  // picture while kGood, which the bitmap reader accepts, gives none here.
  const Case cases[] = {
      {DwgVariant::kPng, true},
      {DwgVariant::kPngAfterDepth24, true},
      {DwgVariant::kPngBadSignature, false},
      {DwgVariant::kGood, false},
      {DwgVariant::kNoSentinel, false},
  };
  for (const Case& c : cases) {
    DwgPreviewPng png;
    EXPECT_EQ(ReadPng(BuildDwgSample(picture, c.variant), png), c.found) << int(c.variant);
    if (c.found) {
      EXPECT_EQ(png.width, 37u);
      EXPECT_EQ(png.height, 21u);
      // The whole stored PNG comes back byte for byte, not just its header.
      EXPECT_EQ(png.bytes, EncodePng(picture));
    } else {
      EXPECT_TRUE(png.bytes.empty());
    }
  }
}

TEST(DwgPreviewReader, PngHeadersOutsideTheLimitsAreRefused) {
  const std::vector<uint8_t> good = BuildDwgSample(MakeSolidPicture(8, 8, 1), DwgVariant::kPng);
  const std::vector<uint8_t> png = EncodePng(MakeSolidPicture(8, 8, 1));
  // The PNG is located by searching the file for its encoded bytes, so each case offset below
  // counts from the PNG signature.
  const size_t at =
      size_t(std::search(good.begin(), good.end(), png.begin(), png.end()) - good.begin());
  ASSERT_LT(at, good.size());
  struct Case {
    size_t offset;  // within the PNG
    std::vector<uint8_t> bytes;
  };
  // Offset 11 is the last byte of the big-endian length 13. Height bytes 0, 0, 0x10, 0x01 read as
  // 4097, one more than kDwgMaxPngSide, and 0x80 in the top byte makes the width 2^31.
  const Case cases[] = {
      {11, {12}},                  // header chunk length not 13
      {12, {'I', 'H', 'D', 'X'}},  // not the header chunk
      {16, {0, 0, 0, 0}},          // width 0
      {20, {0, 0, 0x10, 0x01}},    // height 4097
      {16, {0x80, 0, 0, 0}},       // width beyond any picture
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = good;
    std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + long(at + c.offset));
    DwgPreviewPng read;
    EXPECT_FALSE(ReadPng(file, read)) << c.offset;
  }
  // Every cut inside the PNG entry leaves the entry outside the file.
  for (size_t size = at; size < at + png.size(); size += 7) {
    DwgPreviewPng read;
    EXPECT_FALSE(ReadPng(std::vector<uint8_t>(good.begin(), good.begin() + long(size)), read));
  }
}

// Every cut of the file either keeps the whole bitmap block or gives no preview.
TEST(DwgPreviewReader, EveryShortFileGivesNoPreviewUntilTheBitmapIsWhole) {
  const std::vector<uint8_t> file =
      BuildDwgSample(MakeDrawingPicture(5, 3, 1, true), DwgVariant::kGood);
  // Block at 0x80: head 21, three entries of 9, header data 80, then the bitmap.
  const size_t bitmapEnd = 0x80 + 21 + 27 + 80 + 40 + 1024 + 8 * 3;
  // The 5 x 3 picture pads its rows to 8 bytes, so bitmapEnd is 256 + 40 + 1024 + 24 = 1344. Every
  // prefix shorter than that must fail, and every longer one must succeed, starting from the empty
  // file.
  for (size_t length = 0; length < file.size(); ++length) {
    const std::vector<uint8_t> prefix(file.begin(), file.begin() + length);
    DwgPreviewBitmap bitmap;
    ASSERT_EQ(Read(prefix, bitmap), length >= bitmapEnd) << length;
  }
}

// Damage to the bitmap block's own header.
TEST(DwgPreviewReader, RejectsBitmapHeadersItCannotDrawSafely) {
  const PreviewPicture picture = MakeSolidPicture(4, 4, kIndexGreen);
  // 0x80 + 21 + 27 + 80 = 256; each case offset below is a field of the bitmap header.
  const size_t bitmapStart = 0x80 + 21 + 27 + 80;
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    int bytes;
    bool found;
  };
  // The 4 x 4 picture has 4-byte rows and needs 40 + 1024 + 16 = 1080 bytes. A header length of 44
  // raises that to 1084, and 0x7FFFFFFF rows far exceed the block. uint32_t(-4) is a height of -4,
  // four top-down rows, which must still be accepted.
  const Case cases[] = {
      {"header length below 40", 0, 12, 4, false},
      {"header length beyond the block", 0, 5000, 4, false},
      {"longer header shifts the table past the pixels", 0, 44, 4, false},
      {"zero width", 4, 0, 4, false},
      {"negative width", 4, 0xFFFFFFFF, 4, false},
      {"zero height", 8, 0, 4, false},
      {"top-down rows", 8, uint32_t(-4), 4, true},
      {"huge height", 8, 0x7FFFFFFF, 4, false},
      {"4-bit depth", 14, 4, 2, false},
      {"run-length compression", 16, 1, 4, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = BuildDwgSample(picture, DwgVariant::kGood);
    // Writes the low c.bytes bytes of value little-endian, as the reader loads them.
    for (int i = 0; i < c.bytes; ++i)
      file[bitmapStart + c.offset + i] = uint8_t(c.value >> (8 * i));
    DwgPreviewBitmap bitmap;
    EXPECT_EQ(Read(file, bitmap), c.found) << c.what;
  }
}

TEST(DwgPreviewReader, EntryTableLimits) {
  const std::vector<uint8_t> good = BuildDwgSample(MakeSolidPicture(4, 4, 1), DwgVariant::kGood);
  // The entry count is byte 20 of the head. The size field sits 5 bytes into the entry at 0x80 +
  // 21 + 9, so in the sample the bitmap entry is second in the table.
  const size_t countField = 0x80 + 20;
  const size_t bitmapSizeField = 0x80 + 21 + 9 + 5;
  DwgPreviewBitmap bitmap;

  std::vector<uint8_t> noEntries = good;
  noEntries[countField] = 0;
  EXPECT_FALSE(Read(noEntries, bitmap));

  // A count larger than the table runs into the entries' data, then the file end.
  std::vector<uint8_t> tooMany = good;
  tooMany[countField] = 255;
  tooMany[0x80 + 21 + 9] = 7;  // hide the real bitmap entry
  EXPECT_FALSE(Read(tooMany, bitmap));

  std::vector<uint8_t> hugeSize = good;
  for (int i = 0; i < 4; ++i) hugeSize[bitmapSizeField + i] = 0xFF;
  // A size of 0xFFFFFFFF exceeds kDwgMaxBitmapBlockBytes, so it is refused before anything is
  // allocated.
  EXPECT_FALSE(Read(hugeSize, bitmap));
}

}  // namespace
}  // namespace dx
