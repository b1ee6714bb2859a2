/*
 * Implements the GDI helpers that the owner-drawn controls paint with. Fills, boxes, frames and
 * text select a pen, brush or font only for the length of one call. DrawSkinCell stretches a
 * sprite-sheet cell onto the context with GDI+. COffscreen redirects a control's painting into a
 * memory bitmap and copies that bitmap back when it goes out of scope.
 */
#include "gallery/controls/win/skin_drawing.h"

// GDI+ headers rely on the min and max macros that NOMINMAX removes.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

namespace dx {

void FillSolid(HDC dc, const RECT& area, COLORREF colour) {
  base::CBrush brush(::CreateSolidBrush(colour));
  ::FillRect(dc, &area, brush.Get());
}

void DrawBox(HDC dc, const RECT& area, COLORREF outline, COLORREF fill, int corner) {
  base::CPen pen(::CreatePen(PS_SOLID, 1, outline));
  base::CBrush brush(::CreateSolidBrush(fill));
  // The selections are declared after the pen and brush, so they are undone first and the old
  // objects are back in the context before the new ones go.
  base::CSelection penSelection(dc, pen.Get());
  base::CSelection brushSelection(dc, brush.Get());
  if (corner > 0) {
    ::RoundRect(dc, area.left, area.top, area.right, area.bottom, corner, corner);
  } else {
    ::Rectangle(dc, area.left, area.top, area.right, area.bottom);
  }
}

void DrawFrame(HDC dc, const RECT& area, COLORREF colour) {
  base::CBrush brush(::CreateSolidBrush(colour));
  ::FrameRect(dc, &area, brush.Get());
}

// The rectangle is taken by value because DrawTextW may write to it, for example with DT_CALCRECT.
void DrawLabel(HDC dc, const std::wstring& text, RECT area, HFONT font, COLORREF colour,
               UINT format) {
  base::CSelection fontSelection(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, colour);
  ::DrawTextW(dc, text.c_str(), int(text.size()), &area, format);
}

void DrawSkinCell(HDC dc, const CDisplayValues& display, const SkinCell& cell, bool second, int x,
                  int y, int width, int height) {
  Gdiplus::Image* sheet = display.SpriteSheet();
  if (sheet == nullptr) return;
  // Cell bounds are in unscaled sheet units. The second picture lies just right of the normal one,
  // at the same width. With left 10, right 25 and scale 1.5, the source x is 15, or 37.5 for the
  // second picture, and the source width is 22.5.
  const float b = display.PictureScale();
  const int cellWidth = cell.right - cell.left;
  const Gdiplus::REAL sourceX = Gdiplus::REAL((second ? cell.right : cell.left) * b);
  Gdiplus::Graphics graphics(dc);
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  graphics.DrawImage(sheet,
                     Gdiplus::RectF(Gdiplus::REAL(x), Gdiplus::REAL(y), Gdiplus::REAL(width),
                                    Gdiplus::REAL(height)),
                     sourceX, Gdiplus::REAL(cell.top * b), Gdiplus::REAL(cellWidth * b),
                     Gdiplus::REAL((cell.bottom - cell.top) * b), Gdiplus::UnitPixel);
}

COffscreen::COffscreen(HDC target, const RECT& area)
    : m_target(target),
      m_area(area),
      m_memory(target),
      m_bitmap(::CreateCompatibleBitmap(target, area.right - area.left, area.bottom - area.top)) {
  m_previous = ::SelectObject(m_memory.Get(), m_bitmap.Get());
  // Start from what is there, so parts left unpainted stay as they were.
  ::BitBlt(m_memory.Get(), 0, 0, area.right - area.left, area.bottom - area.top, target, area.left,
           area.top, SRCCOPY);
  ::SetViewportOrgEx(m_memory.Get(), -area.left, -area.top, nullptr);
}

COffscreen::~COffscreen() {
  ::SetViewportOrgEx(m_memory.Get(), 0, 0, nullptr);
  ::BitBlt(m_target, m_area.left, m_area.top, m_area.right - m_area.left,
           m_area.bottom - m_area.top, m_memory.Get(), 0, 0, SRCCOPY);
  // The bitmap leaves the context before either is deleted.
  ::SelectObject(m_memory.Get(), m_previous);
}

}  // namespace dx
