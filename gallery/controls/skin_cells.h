// Cells of the skin sprite sheet ("\TesselSkin\images" + suffix + ".png"),
// in sheet units; multiply by the band's picture scale for pixels. A cell
// (left, top, right, bottom) holds the normal picture at (left, top) and the
// hover, selected or disabled picture of the same size at (right, top).
// tools/artwork/make_skins.sh draws exactly these cells.
#pragma once

namespace dx {

struct SkinCell {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Sidebar and tab icons (15 x 15): normal, then hover or selected.
inline constexpr SkinCell kCellRecentlyUsed{0, 0, 15, 15};
inline constexpr SkinCell kCellFavourites{30, 0, 45, 15};
inline constexpr SkinCell kCellLibrary{60, 0, 75, 15};
inline constexpr SkinCell kCellAddLibrary{90, 0, 105, 15};
inline constexpr SkinCell kCellLocalTab{120, 0, 135, 15};
inline constexpr SkinCell kCellOnlineTab{150, 0, 165, 15};
// Favourites tools (14 x 14): enabled, then disabled.
inline constexpr SkinCell kCellAddBlock{0, 24, 14, 38};
inline constexpr SkinCell kCellNewFolder{28, 24, 42, 38};
inline constexpr SkinCell kCellDeleteBlock{56, 24, 70, 38};
inline constexpr SkinCell kCellShareFavourites{84, 24, 98, 38};
// Search box: the clear button (16 x 16) and the magnifier (14 x 14).
inline constexpr SkinCell kCellSearchClear{0, 48, 16, 64};
inline constexpr SkinCell kCellMagnifier{40, 48, 54, 62};
// Remove icon of a library card (14 x 14).
inline constexpr SkinCell kCellRemoveLibrary{186, 72, 200, 86};
// Close button of every dialog (16 x 16).
inline constexpr SkinCell kCellClose{160, 88, 176, 104};
// Status icons (14 x 14): success and failure.
inline constexpr SkinCell kCellSuccess{72, 158, 86, 172};
inline constexpr SkinCell kCellFailure{72, 172, 86, 186};
// Pictures: empty folder (100 x 70), online search status (70 x 70), share (75 x 75).
inline constexpr SkinCell kCellEmptyFolderPicture{0, 200, 100, 270};
inline constexpr SkinCell kCellSearchStatusPicture{110, 200, 180, 270};
inline constexpr SkinCell kCellSharePicture{0, 285, 75, 360};

}  // namespace dx
