#include "renewal_button.h"

#include "framework/app.h"

namespace update {

namespace {

constexpr int kFrameWidth = 150;
constexpr int kFrameHeight = 40;
constexpr COLORREF kLinkBackground = RGB(247, 247, 247);
constexpr COLORREF kLinkText = RGB(45, 125, 200);
constexpr COLORREF kLinkPressed = RGB(229, 116, 25);
constexpr UINT kSingleLineCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

}  // namespace

CRenewalButton::~CRenewalButton() {
  ReleaseBitmap();
}

bool CRenewalButton::Attach(HWND dialog, int id) {
  return SubclassItem(dialog, id);
}

void CRenewalButton::SetLook(ButtonStyle style, UINT bitmapId, HFONT font) {
  style_ = style;
  font_ = font;
  ReleaseBitmap();
  if (bitmapId != 0) {
    bitmap_ = static_cast<HBITMAP>(LoadImageW(framework::CApp::Current()->Instance(),
                                              MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0,
                                              LR_CREATEDIBSECTION));
  }
  Invalidate();
}

void CRenewalButton::ReleaseBitmap() {
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
}

bool CRenewalButton::OnReflect(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message != WM_DRAWITEM) return false;
  Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  *result = TRUE;
  return true;
}

LRESULT CRenewalButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (!hover_) {
        hover_ = true;
        Invalidate();
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&track);
      }
      break;
    case WM_MOUSELEAVE:
      hover_ = false;
      Invalidate();
      break;
    case WM_ERASEBKGND:
      return TRUE;  // the whole button is drawn by Draw
    default:
      break;
  }
  return DefaultProc(message, wParam, lParam);
}

void CRenewalButton::Draw(const DRAWITEMSTRUCT& item) const {
  bool pressed = (item.itemState & ODS_SELECTED) != 0;
  if (style_ == ButtonStyle::kLink) {
    DrawLink(item.hDC, item.rcItem, pressed);
  } else {
    DrawPicture(item.hDC, item.rcItem, hover_ || pressed);
  }
}

void CRenewalButton::DrawPicture(HDC dc, const RECT& area, bool highlighted) const {
  int width = area.right - area.left;
  int height = area.bottom - area.top;
  if (bitmap_) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap_);
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, area.left, area.top, width, height, source, highlighted ? kFrameWidth : 0, 0,
               kFrameWidth, kFrameHeight, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
  }
  wchar_t text[128];
  GetWindowTextW(m_hWnd, text, 128);
  RECT box = area;
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, style_ == ButtonStyle::kPicture ? RGB(255, 255, 255) : RGB(0, 0, 0));
  DrawTextW(dc, text, -1, &box, kSingleLineCentred);
  SelectObject(dc, oldFont);
}

void CRenewalButton::DrawLink(HDC dc, const RECT& area, bool pressed) const {
  HBRUSH background = CreateSolidBrush(kLinkBackground);
  FillRect(dc, &area, background);
  DeleteObject(background);
  wchar_t text[128];
  GetWindowTextW(m_hWnd, text, 128);
  RECT box = area;
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, pressed ? kLinkPressed : kLinkText);
  DrawTextW(dc, text, -1, &box, kSingleLineCentred);
  SelectObject(dc, oldFont);
  if (hover_ && !pressed) {
    HPEN pen = CreatePen(PS_SOLID, 1, kLinkText);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, area.left + 2, area.bottom - 1, nullptr);
    LineTo(dc, area.right - 2, area.bottom - 1);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
}

}  // namespace update
