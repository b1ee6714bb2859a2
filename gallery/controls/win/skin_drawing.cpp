#include "controls/win/skin_drawing.h"

// GDI+ headers rely on the min and max macros that NOMINMAX removes.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "preview/win/display_values.h"

namespace dx {
namespace {

HFONT OrGuiFont(HFONT font) {
  return font ? font : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

HFONT NormalFont() {
  return OrGuiFont(SharedDisplay().normalFont);
}
HFONT BoldFont() {
  return OrGuiFont(SharedDisplay().boldFont);
}
HFONT MediumFont() {
  return OrGuiFont(SharedDisplay().mediumFont);
}
HFONT LargeFont() {
  return OrGuiFont(SharedDisplay().largeFont);
}

void FillSolid(HDC dc, const RECT& area, COLORREF colour) {
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FillRect(dc, &area, brush);
  ::DeleteObject(brush);
}

void DrawBox(HDC dc, const RECT& area, COLORREF outline, COLORREF fill, int corner) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, outline);
  HBRUSH brush = ::CreateSolidBrush(fill);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  HGDIOBJ oldBrush = ::SelectObject(dc, brush);
  if (corner > 0) {
    ::RoundRect(dc, area.left, area.top, area.right, area.bottom, corner, corner);
  } else {
    ::Rectangle(dc, area.left, area.top, area.right, area.bottom);
  }
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldBrush);
  ::DeleteObject(pen);
  ::DeleteObject(brush);
}

void DrawFrame(HDC dc, const RECT& area, COLORREF colour) {
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FrameRect(dc, &area, brush);
  ::DeleteObject(brush);
}

void DrawLabel(HDC dc, const std::wstring& text, RECT area, HFONT font, COLORREF colour,
               UINT format) {
  HGDIOBJ oldFont = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, colour);
  ::DrawTextW(dc, text.c_str(), int(text.size()), &area, format);
  ::SelectObject(dc, oldFont);
}

void DrawSkinCell(HDC dc, const SkinCell& cell, bool second, int x, int y, int width, int height) {
  Gdiplus::Image* sheet = SharedDisplay().spriteSheet;
  if (sheet == nullptr) return;
  const float b = SharedDisplay().pictureScale;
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
    : target_(target),
      area_(area),
      dc_(::CreateCompatibleDC(target)),
      bitmap_(::CreateCompatibleBitmap(target, area.right - area.left, area.bottom - area.top)) {
  previous_ = ::SelectObject(dc_, bitmap_);
  // Start from what is there, so parts left unpainted stay as they were.
  ::BitBlt(dc_, 0, 0, area.right - area.left, area.bottom - area.top, target, area.left, area.top,
           SRCCOPY);
  ::SetViewportOrgEx(dc_, -area.left, -area.top, nullptr);
}

COffscreen::~COffscreen() {
  ::SetViewportOrgEx(dc_, 0, 0, nullptr);
  ::BitBlt(target_, area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top, dc_,
           0, 0, SRCCOPY);
  ::SelectObject(dc_, previous_);
  ::DeleteObject(bitmap_);
  ::DeleteDC(dc_);
}

}  // namespace dx
