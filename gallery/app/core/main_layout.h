// Where the main dialog puts its sidebar, category buttons and grid, in logical units (the
// dialog multiplies them by the display scale factor).
#pragma once

#include <cstddef>

namespace gallery {

struct LogicalRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const LogicalRect&, const LogicalRect&) = default;
};

inline constexpr size_t kCategoryButtons = 18;  // two rows of nine
inline constexpr size_t kLibraryButtons = 9;

// Category button `index` (0…17): nine 65 × 24 buttons a row, the second row at y 76. With
// the favourites shown both rows move down by one row, below the favourites tools.
LogicalRect CategoryButtonRect(size_t index, bool favouritesShown);
// Library button `index` (0…8) of the sidebar; the right edge gets one more pixel.
LogicalRect LibraryButtonRect(size_t index);
// The add-library button's top: one unit below the last shown library button, or 137.
int AddLibraryTop(size_t shownLibraries);
// The grid below one row of category buttons (fewer than ten categories) or two, with the
// favourites tools' row taken off when the favourites are shown.
LogicalRect GridRect(size_t categoryCount, bool favouritesShown);
// The grid when no category row is shown (recently used, search).
LogicalRect FullGridRect();

}  // namespace gallery
