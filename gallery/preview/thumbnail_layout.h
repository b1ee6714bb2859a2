// Where a preview picture goes inside a thumbnail cell, and how it is drawn
// there. Pure arithmetic, shared by the GDI drawing and its tests.
#pragma once

#include <array>
#include <cstdint>

namespace dx {

struct CellSize {
  int width = 0;
  int height = 0;
};

struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Colour references in the 0x00BBGGRR form.
inline constexpr uint32_t kThumbnailFrameBlue = 0xE67529;       // RGB(41, 117, 230)
inline constexpr uint32_t kThumbnailFrameLightGrey = 0xD3D3D4;  // RGB(212, 211, 211)
inline constexpr uint32_t kWhiteColour = 0xFFFFFF;
inline constexpr uint32_t kBlackColour = 0x000000;

// The cell for the given arguments: a dimension of 0 (or less) takes the
// default of 132 x 80 logical pixels scaled by `scale` in single precision.
CellSize ThumbnailCellSize(float scale, int widthArgument, int heightArgument);

// Callers that give their own height (dialogs, result list) get a light grey
// frame; the grid passes 0 and gets the blue one.
uint32_t ThumbnailFrameColour(int heightArgument);

// The ground the picture is drawn on: the top-left pixel when it repeats in
// the top-right or bottom-left corner, else white.
uint32_t ThumbnailBackground(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft);

struct ThumbnailPlacement {
  int x = 0;
  int y = 0;
  int width = 0;  // placed size: the source size, or the scaled size
  int height = 0;
  bool scaled = false;
  friend bool operator==(const ThumbnailPlacement&, const ThumbnailPlacement&) = default;
};

// Centres a source of sourceWidth x sourceHeight in the cell, inside a margin of
// a tenth of each side; larger sources shrink to the box keeping proportions.
// A source without pixels gets an empty placement.
ThumbnailPlacement PlaceThumbnail(CellSize cell, int sourceWidth, int sourceHeight);

// The four black bands painted over a picture drawn on a non-black ground
// (top, left, bottom, right); bottom and right cover the picture's last row
// and column, where the one-pixel-larger stretch source leaves stray pixels.
std::array<PixelRect, 4> ThumbnailCoverBands(CellSize cell, const ThumbnailPlacement& placed);

// The no-preview bitmap resource of a skin size band: 138 plus the band's
// picture scale (1, 1.5, 2.5 or 3.5) rounded up, so 139 to 142.
int NoPreviewResourceId(float pictureScale);

}  // namespace dx
