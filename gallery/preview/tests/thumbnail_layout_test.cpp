/*
 * Checks the thumbnail arithmetic with worked values, mostly for the default 132 x 80 cell, whose
 * margins of 13 and 8 leave a 106 x 64 box. Cell sizes truncate after a float multiplication.
 * Placements either centre an unscaled source in the whole cell or shrink it into the box. A sweep
 * over many source sizes checks those rules in every cell size the callers use. Cover bands, frame
 * colour, background choice and the no-preview resource id are checked with direct values.
 */
#include "gallery/preview/thumbnail_layout.h"

#include <gtest/gtest.h>

namespace dx {
namespace {

TEST(ThumbnailLayout, CellSizeDefaultsScaleInSinglePrecision) {
  struct Case {
    float scale;
    int width, height;
    CellSize expected;
  };
  // 1.28 * 132 = 168.96 truncates to 168 and 2.56 * 80 = 204.8 to 204. Positive arguments are used
  // as given, and negative ones fall back to the defaults.
  const Case cases[] = {
      {1.0f, 0, 0, {132, 80}},   {1.28f, 0, 0, {168, 102}}, {1.5f, 0, 0, {198, 120}},
      {2.56f, 0, 0, {337, 204}}, {1.0f, 80, 80, {80, 80}},  {1.5f, 90, 0, {90, 120}},
      {1.0f, -5, -1, {132, 80}},
  };
  for (const Case& c : cases) {
    const CellSize cell = ThumbnailCellSize(c.scale, c.width, c.height);
    EXPECT_EQ(cell.width, c.expected.width) << c.scale << " " << c.width;
    EXPECT_EQ(cell.height, c.expected.height) << c.scale << " " << c.height;
  }
}

TEST(ThumbnailLayout, FrameColourFollowsTheHeightArgumentOnly) {
  // Only a positive height picks light grey; 0 and negative heights both give blue.
  EXPECT_EQ(ThumbnailFrameColour(0), 0xE67529u);
  EXPECT_EQ(ThumbnailFrameColour(-3), 0xE67529u);
  EXPECT_EQ(ThumbnailFrameColour(1), 0xD3D3D4u);
  EXPECT_EQ(ThumbnailFrameColour(80), 0xD3D3D4u);
}

TEST(ThumbnailLayout, BackgroundIsTheRepeatedTopLeftCornerElseWhite) {
  struct Case {
    uint32_t topLeft, topRight, bottomLeft, expected;
  };
  // A repeated corner wins even when it is black; white is returned only when neither topRight nor
  // bottomLeft equals topLeft.
  const Case cases[] = {
      {0x123456, 0x123456, 0x123456, 0x123456}, {0x123456, 0x123456, 0x000001, 0x123456},
      {0x123456, 0x000001, 0x123456, 0x123456}, {0x000000, 0x000000, 0xFFFFFF, 0x000000},
      {0x000000, 0x0000FF, 0x00FF00, 0xFFFFFF},  // three different corners
      {0x0000FF, 0x00FF00, 0x00FF00, 0xFFFFFF},  // only the other two agree
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThumbnailBackground(c.topLeft, c.topRight, c.bottomLeft), c.expected);
  }
}

TEST(ThumbnailLayout, PlacementCentresOrShrinksIntoTheBox) {
  struct Case {
    const char* what;
    CellSize cell;
    int width, height;
    ThumbnailPlacement expected;
  };
  // For 180 x 120, 1.5 is not wider than 106 / 64, so the height fills the box: the factor is
  // 1.875, the width 180 / 1.875 = 96 and x = 13 + (106 - 96) / 2 = 18. For 107 x 64 the width
  // fills the box, and 64 / (107 / 106) truncates to 63. In the 90 x 60 cell the box is 72 x 48,
  // so 62 x 52 is too tall and shrinks to 57 x 48 at x = 9 + 7 = 16.
  const Case cases[] = {
      {"no-preview picture at scale 1", {132, 80}, 62, 52, {35, 14, 62, 52, false}},
      {"exact fit of the 106 x 64 box", {132, 80}, 106, 64, {13, 8, 106, 64, false}},
      {"one column over: wider than the box", {132, 80}, 107, 64, {13, 8, 106, 63, true}},
      {"one row over: taller than the box", {132, 80}, 106, 65, {14, 8, 104, 64, true}},
      {"common 180 x 120 preview", {132, 80}, 180, 120, {18, 8, 96, 64, true}},
      {"wide strip", {132, 80}, 500, 10, {13, 39, 106, 2, true}},
      {"odd remainder rounds toward the top left", {132, 80}, 61, 51, {35, 14, 61, 51, false}},
      {"collect dialog square cell", {80, 80}, 180, 120, {8, 19, 64, 42, true}},
      {"search list cell: taller than its box", {90, 60}, 62, 52, {16, 6, 57, 48, true}},
      {"one-pixel source", {132, 80}, 1, 1, {65, 39, 1, 1, false}},
      {"empty source", {132, 80}, 0, 52, {0, 0, 0, 0, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceThumbnail(c.cell, c.width, c.height), c.expected) << c.what;
  }
}

// Every source size in every caller's cell stays inside the margins, keeps
// its size when it fits and otherwise fills the box along one side.
TEST(ThumbnailLayout, PlacementStaysInsideTheBoxForAllSizes) {
  for (const CellSize cell :
       {CellSize{132, 80}, CellSize{80, 80}, CellSize{90, 60}, CellSize{337, 204}}) {
    // Integer division gives the same truncated tenth as PlaceThumbnail for positive sizes.
    const int mx = cell.width / 10, my = cell.height / 10;
    const int bw = cell.width - 2 * mx, bh = cell.height - 2 * my;
    for (int w = 1; w <= 400; w += 3) {
      for (int h = 1; h <= 400; h += 3) {
        const ThumbnailPlacement p = PlaceThumbnail(cell, w, h);
        SCOPED_TRACE(::testing::Message()
                     << cell.width << "x" << cell.height << " " << w << "x" << h);
        // Scaling happens exactly when either side exceeds the box, and a scaled picture fills the
        // box along at least one side.
        ASSERT_EQ(p.scaled, w > bw || h > bh);
        if (!p.scaled) {
          ASSERT_EQ(p.width, w);
          ASSERT_EQ(p.height, h);
          ASSERT_GE(p.x, mx);
          ASSERT_GE(p.y, my);
        } else {
          ASSERT_TRUE(p.width == bw || p.height == bh);
          ASSERT_GE(p.x, mx);
          ASSERT_GE(p.y, my);
          ASSERT_LE(p.x + p.width, mx + bw);
          ASSERT_LE(p.y + p.height, my + bh);
        }
      }
    }
  }
}

TEST(ThumbnailLayout, CoverBandsFrameThePlacedPictureAndTakeItsLastRowAndColumn) {
  // The 62 x 52 source centred at (35, 14): its last column is 35 + 62 - 1 = 96 and its last row
  // is 14 + 52 - 1 = 65.
  const ThumbnailPlacement placed{35, 14, 62, 52, false};
  const std::array<PixelRect, 4> bands = ThumbnailCoverBands({132, 80}, placed);
  EXPECT_EQ(bands[0], (PixelRect{0, 0, 132, 14}));
  EXPECT_EQ(bands[1], (PixelRect{0, 14, 35, 80}));
  EXPECT_EQ(bands[2], (PixelRect{35, 65, 132, 80}));
  EXPECT_EQ(bands[3], (PixelRect{96, 14, 132, 80}));
}

TEST(ThumbnailLayout, NoPreviewResourceBySkinBand) {
  // ceil gives 1, 2, 3 and 4, so the ids are 138 plus these: 139 to 142.
  const std::pair<float, int> cases[] = {{1.0f, 139}, {1.5f, 140}, {2.5f, 141}, {3.5f, 142}};
  for (const auto& [pictureScale, id] : cases) {
    EXPECT_EQ(NoPreviewResourceId(pictureScale), id) << pictureScale;
  }
}

}  // namespace
}  // namespace dx
