/*
 * Main dialog rectangles are computed from fixed offsets and button indices. AddLibraryTop builds
 * on LibraryButtonRect, and GridRect picks the one-row or two-row layout.
 */
#include "gallery/app/core/main_layout.h"

namespace gallery {

LogicalRect CategoryButtonRect(size_t index, bool favouritesShown) {
  const int column = int(index % 9);
  // For example, index 9 gives column 0 with top 76, or 111 with the favourites shown.
  const int top = (index < 9 ? 41 : 76) + (favouritesShown ? 35 : 0);
  const int left = 116 + 68 * column;
  return LogicalRect{left, top, left + 65, top + 24};
}

LogicalRect LibraryButtonRect(size_t index) {
  const int top = 137 + 31 * int(index);
  return LogicalRect{1, top, 112, top + 30};
}

int AddLibraryTop(size_t shownLibraries) {
  if (shownLibraries == 0) return 137;
  return LibraryButtonRect(shownLibraries - 1).bottom + 1;
}

LogicalRect GridRect(size_t categoryCount, bool favouritesShown) {
  LogicalRect grid = categoryCount < 10 ? LogicalRect{113, 72, 113 + 617, 72 + 343}
                                        : LogicalRect{113, 106, 113 + 617, 106 + 309};
  // With the favourites shown, a one-row grid top becomes 110.
  if (favouritesShown) grid.top += 38;
  return grid;
}

LogicalRect FullGridRect() {
  return LogicalRect{113, 72, 113 + 617, 72 + 343};
}

}  // namespace gallery
