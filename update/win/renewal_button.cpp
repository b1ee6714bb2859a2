/*
 * An owner-drawn button that subclasses a button from a dialog template. The dialog reflects
 * WM_DRAWITEM back to OnReflect, which calls Draw. Draw picks one of two looks. A link is a flat
 * band with coloured text, underlined on hover. A picture button stretches one 150 x 40 frame of a
 * strip bitmap over the button: the frame at x 0 normally, the frame at x 150 when highlighted.
 * WindowProc keeps m_hover up to date from mouse move and leave messages and invalidates so Draw
 * sees the change.
 */
#include "update/win/renewal_button.h"

#include "shared/base/gdi_object_win32.h"
#include "shared/framework/app.h"

namespace update {

namespace {

// Size of one frame in the strip bitmap; it is the source rectangle that StretchBlt scales to the
// button's size.
constexpr int kFrameWidth = 150;
constexpr int kFrameHeight = 40;
constexpr COLORREF kLinkBackground = RGB(247, 247, 247);
constexpr COLORREF kLinkText = RGB(45, 125, 200);
constexpr COLORREF kLinkPressed = RGB(229, 116, 25);
constexpr UINT kSingleLineCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

}  // namespace

CRenewalButton::~CRenewalButton() = default;

bool CRenewalButton::Attach(HWND dialog, int id) {
  return SubclassItem(dialog, id);
}

void CRenewalButton::SetLook(ButtonStyle style, UINT bitmapId, HFONT font) {
  m_style = style;
  m_font = font;
  // Id 0 leaves no strip, so DrawPicture paints only the caption; any other id replaces the
  // previous strip.
  m_bitmap.Reset(bitmapId == 0
                     ? nullptr
                     : static_cast<HBITMAP>(LoadImageW(framework::CApp::Current()->Instance(),
                                                       MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0,
                                                       0, LR_CREATEDIBSECTION)));
  Invalidate();
}

bool CRenewalButton::OnReflect(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  // Only WM_DRAWITEM is handled; false reports every other reflected message as not handled.
  if (message != WM_DRAWITEM) return false;
  Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  *result = TRUE;
  return true;
}

LRESULT CRenewalButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      // TME_LEAVE tracking ends once WM_MOUSELEAVE arrives, so it is requested again each time
      // hover begins.
      if (!m_hover) {
        m_hover = true;
        Invalidate();
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&track);
      }
      break;
    case WM_MOUSELEAVE:
      m_hover = false;
      Invalidate();
      break;
    case WM_ERASEBKGND:
      // Returning TRUE without erasing avoids a flash of the class background before Draw fills
      // the whole area.
      return TRUE;  // the whole button is drawn by Draw
    default:
      break;
  }
  // Mouse moves and leaves still reach the default procedure, so the button keeps its normal click
  // behaviour.
  return DefaultProc(message, wParam, lParam);
}

void CRenewalButton::Draw(const DRAWITEMSTRUCT& item) const {
  bool pressed = (item.itemState & ODS_SELECTED) != 0;
  if (m_style == ButtonStyle::kLink) {
    DrawLink(item.hDC, item.rcItem, pressed);
  } else {
    // Picture buttons show the second frame while hovered or pressed; links show a pressed colour
    // only on press and an underline only on hover.
    DrawPicture(item.hDC, item.rcItem, m_hover || pressed);
  }
}

void CRenewalButton::DrawPicture(HDC dc, const RECT& area, bool highlighted) const {
  if (m_bitmap) {
    base::CMemoryDc source(dc);
    base::CSelection selected(source.Get(), m_bitmap.Get());
    // HALFTONE keeps the stretched frame smooth when the scaled button is larger than 150 x 40.
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top,
               source.Get(), highlighted ? kFrameWidth : 0, 0, kFrameWidth, kFrameHeight, SRCCOPY);
  }
  // The kPicture style gets white text over its strip; kPlainPicture gets black.
  DrawCaption(dc, area, m_style == ButtonStyle::kPicture ? RGB(255, 255, 255) : RGB(0, 0, 0));
}

void CRenewalButton::DrawLink(HDC dc, const RECT& area, bool pressed) const {
  base::CBrush background(CreateSolidBrush(kLinkBackground));
  FillRect(dc, &area, background.Get());
  DrawCaption(dc, area, pressed ? kLinkPressed : kLinkText);
  // The underline sits one pixel above the bottom edge, inset 2 pixels on each side.
  if (m_hover && !pressed) {
    base::CPen pen(CreatePen(PS_SOLID, 1, kLinkText));
    base::CSelection selected(dc, pen.Get());
    MoveToEx(dc, area.left + 2, area.bottom - 1, nullptr);
    LineTo(dc, area.right - 2, area.bottom - 1);
  }
}

void CRenewalButton::DrawCaption(HDC dc, RECT area, COLORREF colour) const {
  wchar_t text[128];
  // Captions longer than 127 characters are cut to fit the buffer.
  GetWindowTextW(m_hWnd, text, 128);
  base::CSelection selected(dc, m_font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, text, -1, &area, kSingleLineCentred);
}

}  // namespace update
