// Drawing helpers shared by the owner-drawn controls and dialogs: colours,
// text in the shared fonts, sprite sheet cells, off-screen painting.
#pragma once

#include <windows.h>

#include <string>

#include "gallery/controls/skin_cells.h"
#include "gallery/controls/win/display_values.h"
#include "shared/base/gdi_object_win32.h"

namespace dx {

inline constexpr COLORREF kAccentBlue = RGB(41, 117, 230);
inline constexpr COLORREF kTextColour = RGB(51, 51, 51);
inline constexpr COLORREF kBandColour = RGB(242, 243, 245);
inline constexpr COLORREF kErrorColour = RGB(235, 83, 80);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);

void FillSolid(HDC dc, const RECT& area, COLORREF colour);
// Outline and fill with one call; rounded when corner > 0.
void DrawBox(HDC dc, const RECT& area, COLORREF outline, COLORREF fill, int corner = 0);
void DrawFrame(HDC dc, const RECT& area, COLORREF colour);
// Text with transparent background; `format` as DrawText's.
void DrawLabel(HDC dc, const std::wstring& text, RECT area, HFONT font, COLORREF colour,
               UINT format);

// Draws the normal (or, with `second`, the hover/disabled) picture of a cell of the
// display's sprite sheet stretched onto the destination. Nothing without a sprite sheet.
void DrawSkinCell(HDC dc, const CDisplayValues& display, const SkinCell& cell, bool second, int x,
                  int y, int width, int height);

// Paints into an off-screen bitmap of the area's size and copies it to `dc`
// at the end, so controls never flicker.
class COffscreen {
 public:
  COffscreen(HDC target, const RECT& area);
  ~COffscreen();
  COffscreen(const COffscreen&) = delete;
  COffscreen& operator=(const COffscreen&) = delete;
  HDC Dc() const { return m_memory.Get(); }

 private:
  HDC m_target;
  RECT m_area;
  base::CMemoryDc m_memory;
  base::CBitmap m_bitmap;
  HGDIOBJ m_previous;
};

}  // namespace dx
