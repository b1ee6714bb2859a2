/*
 * Computes thumbnail geometry without drawing: the cell size, the frame and background colours,
 * where a source picture lands, the bands that cover its edges, and the no-preview resource id.
 * The placement from PlaceThumbnail is what ThumbnailCoverBands frames.
 */
#include "gallery/preview/thumbnail_layout.h"

#include <algorithm>
#include <cmath>

namespace dx {

CellSize ThumbnailCellSize(float scale, int widthArgument, int heightArgument) {
  CellSize cell;
  // Multiplying in float and then truncating: 1.28f gives 168 x 102.
  cell.width = widthArgument > 0 ? widthArgument : int(scale * 132.0f);
  cell.height = heightArgument > 0 ? heightArgument : int(scale * 80.0f);
  return cell;
}

uint32_t ThumbnailFrameColour(int heightArgument) {
  return heightArgument > 0 ? kThumbnailFrameLightGrey : kThumbnailFrameBlue;
}

uint32_t ThumbnailBackground(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft) {
  return topRight == topLeft || bottomLeft == topLeft ? topLeft : kWhiteColour;
}

ThumbnailPlacement PlaceThumbnail(CellSize cell, int sourceWidth, int sourceHeight) {
  ThumbnailPlacement placed;
  if (sourceWidth <= 0 || sourceHeight <= 0) return placed;
  // A tenth, truncated: 132 gives 13 and 80 gives 8, leaving a 106 x 64 box.
  const int marginX = int(cell.width / 10.0);
  const int marginY = int(cell.height / 10.0);
  const int boxWidth = cell.width - 2 * marginX;
  const int boxHeight = cell.height - 2 * marginY;
  if (sourceWidth <= boxWidth && sourceHeight <= boxHeight) {
    // A fitting source is centred in the whole cell rather than the box: 62 x 52 in 132 x 80 lands
    // at (35, 14).
    placed.x = (cell.width - sourceWidth) / 2;
    placed.y = (cell.height - sourceHeight) / 2;
    placed.width = sourceWidth;
    placed.height = sourceHeight;
    return placed;
  }
  // Reached only when the source exceeds the box; an empty box has nothing to shrink into, so the
  // placement stays empty.
  if (boxWidth <= 0 || boxHeight <= 0) return placed;
  placed.scaled = true;
  // Comparing aspect ratios picks the side that fills the box. The other side is divided by the
  // same factor, truncated, and centred within the box.
  if (double(sourceWidth) / sourceHeight > double(boxWidth) / boxHeight) {
    const float factor = float(double(sourceWidth) / boxWidth);
    placed.width = boxWidth;
    placed.height = int(float(sourceHeight) / factor);
    placed.x = marginX;
    placed.y = marginY + (boxHeight - placed.height) / 2;
  } else {
    const float factor = float(double(sourceHeight) / boxHeight);
    placed.height = boxHeight;
    placed.width = int(float(sourceWidth) / factor);
    placed.x = marginX + (boxWidth - placed.width) / 2;
    placed.y = marginY;
  }
  return placed;
}

std::array<PixelRect, 4> ThumbnailCoverBands(CellSize cell, const ThumbnailPlacement& placed) {
  const int W = cell.width;
  const int H = cell.height;
  const int x = placed.x;
  const int y = placed.y;
  // The bottom and right bands start on the picture's last row and column, at y + height - 1 and x
  // + width - 1.
  return {PixelRect{0, 0, W, y}, PixelRect{0, y, x, H}, PixelRect{x, y + placed.height - 1, W, H},
          PixelRect{x + placed.width - 1, y, W, H}};
}

int NoPreviewResourceId(float pictureScale) {
  const int id = 138 + int(std::ceil(pictureScale));
  // The clamp keeps scales below 1 or above 4 within 139 to 142.
  return std::clamp(id, 139, 142);
}

}  // namespace dx
