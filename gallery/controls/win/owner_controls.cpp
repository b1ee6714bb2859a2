/*
 * Implements three subclassed windows that paint themselves. The drop-down list gets
 * WM_MEASUREITEM, WM_DRAWITEM and WM_COMMAND through OnReflect; picking an item stores its index,
 * notifies the parent and hides the list. The progress bar is a static control painted from its
 * CProgressModel into an offscreen buffer. The scroll overlay is a static sibling laid over a
 * target's vertical scroll bar: Attach creates it, Update moves it onto the bar's current
 * rectangle, and Paint asks ScrollOverlayPieces for the pieces and stretches one resource bitmap
 * into each.
 */
#include "gallery/controls/win/owner_controls.h"

#include <algorithm>

#include "gallery/controls/win/skin_drawing.h"
#include "gallery/gallery_messages.h"

namespace dx {

bool ShareSelComboBox::Create(HWND parent, const framework::ControlSpec& spec) {
  framework::ControlSpec list = spec;
  list.className = L"COMBOBOX";
  // WS_VISIBLE is stripped whatever the spec says, so the list always starts hidden until its
  // owner opens it.
  list.style = (spec.style & ~DWORD(WS_VISIBLE)) | WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST |
               CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
  return framework::CSubclassWnd::Create(parent, list, m_display.Scale());
}

bool ShareSelComboBox::OnReflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // An itemID of -1 asks for the selection field's height; list items keep the height the
      // owner gives them.
      if (item->itemID == UINT(-1)) item->itemHeight = 12;  // the owner sets the real heights
      *result = TRUE;
      return true;
    }
    case WM_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      *result = TRUE;
      return true;
    case WM_COMMAND:
      // Other combo notifications return false and are left unhandled.
      if (HIWORD(wParam) != CBN_SELENDOK) return false;
      // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected, and that value is stored as it
      // is.
      m_chosen = int(Send(CB_GETCURSEL));
      ::PostMessageW(::GetParent(m_hWnd), gallery::WM_DIALOG_NOTIFY, gallery::kNotifyItemPicked, 0);
      Show(SW_HIDE);
      *result = 0;
      return true;
  }
  return false;
}

void ShareSelComboBox::DrawItem(const DRAWITEMSTRUCT& item) const {
  COLORREF background = ::GetSysColor(COLOR_WINDOW);
  // The stored choice wins over the hover highlight, so the picked item keeps the darker blue.
  if (int(item.itemID) == m_chosen) {
    background = RGB(193, 227, 255);
  } else if (item.itemState & ODS_SELECTED) {
    background = RGB(225, 240, 253);
  }
  FillSolid(item.hDC, item.rcItem, background);
  // A negative itemID only gets the background.
  if (int(item.itemID) < 0) return;
  const LRESULT length = ::SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
  if (length <= 0) return;
  // One extra character leaves room for the terminating null that CB_GETLBTEXT writes; the string
  // is trimmed back afterwards.
  std::wstring text(size_t(length) + 1, L'\0');
  ::SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(length));
  DrawLabel(item.hDC, text, item.rcItem, m_display.NormalFont(), RGB(89, 87, 87),
            DT_LEFT | DT_TOP | DT_SINGLELINE);
}

bool CProgressCtrlOwner::Create(HWND parent, const framework::ControlSpec& spec) {
  framework::ControlSpec bar = spec;
  bar.className = L"STATIC";
  return framework::CSubclassWnd::Create(parent, bar, m_display.Scale());
}

int CProgressCtrlOwner::SetPos(int value) {
  const int result = m_model.SetPos(value);
  // The repaint happens only when the value was accepted and the window exists, so the model can
  // be set before Create.
  if (result == 0 && m_hWnd) Invalidate();
  return result;
}

LRESULT CProgressCtrlOwner::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // The erase is skipped because Paint covers the whole client area through the offscreen
      // buffer, which avoids flicker.
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(m_hWnd, &paint);
      Paint(dc);
      ::EndPaint(m_hWnd, &paint);
      return 0;
    }
  }
  return DefaultProc(message, wParam, lParam);
}

void CProgressCtrlOwner::Paint(HDC target) const {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  COffscreen offscreen(target, client);
  HDC dc = offscreen.Dc();
  FillSolid(dc, client, kWhite);
  DrawBox(dc, client, borderColour, trackColour, 7);
  // client.right serves as the width because a client rectangle starts at 0; a zero width skips
  // the bar and leaves only the track.
  const int barWidth = m_model.BarWidth(client.right);
  if (barWidth > 0) {
    DrawBox(dc, RECT{0, 0, barWidth, client.bottom}, borderColour, barColour, 7);
  }
}

namespace {

// The overlay's pictures, loaded from the program's resources once.
HBITMAP OverlayBitmap(int id) {
  // Resource ids 129 to 135 map to slots 0 to 6. A bitmap stays cached once loaded; a failed load
  // leaves null and is tried again on the next call.
  static HBITMAP bitmaps[7] = {};
  HBITMAP& bitmap = bitmaps[id - 129];
  if (bitmap == nullptr) {
    bitmap = static_cast<HBITMAP>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
  }
  return bitmap;
}

}  // namespace

bool CScrollBarEx::Attach(HWND target) {
  // A null target or a second Attach is refused.
  if (target == nullptr || m_hWnd != nullptr) return false;
  m_target = target;
  ::SetWindowLongW(target, GWL_STYLE, ::GetWindowLongW(target, GWL_STYLE) | WS_CLIPSIBLINGS);
  RECT area;
  ::GetWindowRect(target, &area);
  HWND parent = ::GetParent(target);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
  const int width = ::GetSystemMetrics(SM_CXVSCROLL);
  framework::ControlSpec spec;
  spec.className = L"STATIC";
  spec.style = WS_CHILD | WS_VISIBLE;
  // The first guess is a system-wide scroll bar strip at the target's right edge; Update then
  // moves the overlay onto the real bar.
  spec.x = area.right - width;
  spec.y = area.top;
  spec.width = width;
  spec.height = area.bottom - area.top;
  // A scale of 1 is used because these coordinates are already device pixels.
  if (!framework::CSubclassWnd::Create(parent, spec, 1.0f)) return false;
  Update();
  return true;
}

bool CScrollBarEx::BarInParent(RECT& bar) const {
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  // This fails when the target has no vertical scroll bar information; callers then leave the
  // overlay where it is.
  if (!::GetScrollBarInfo(m_target, OBJID_VSCROLL, &info)) return false;
  bar = info.rcScrollBar;
  ::MapWindowPoints(nullptr, ::GetParent(m_target), reinterpret_cast<POINT*>(&bar), 2);
  return true;
}

void CScrollBarEx::Update() {
  if (m_hWnd == nullptr || m_target == nullptr) return;
  ::SetWindowPos(m_target, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT bar;
  if (!BarInParent(bar)) return;
  ::SetWindowPos(m_hWnd, HWND_TOP, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

LRESULT CScrollBarEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(m_hWnd, &paint);
      if (m_target != nullptr) Paint(dc);
      ::EndPaint(m_hWnd, &paint);
      return 0;
    }
  }
  return DefaultProc(message, wParam, lParam);
}

void CScrollBarEx::Paint(HDC target) const {
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  if (!::GetScrollBarInfo(m_target, OBJID_VSCROLL, &info)) return;
  const int barWidth = info.rcScrollBar.right - info.rcScrollBar.left;
  const int barHeight = info.rcScrollBar.bottom - info.rcScrollBar.top;
  // The pieces are relative to the bar's top-left corner, which is the overlay's client origin
  // because Update sized the overlay to the bar.
  const OverlayPieces pieces = ScrollOverlayPieces(
      barWidth, barHeight, ::GetSystemMetrics(SM_CXVSCROLL), info.xyThumbTop, info.xyThumbBottom);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  COffscreen offscreen(target, client);
  HDC dc = offscreen.Dc();
  base::CMemoryDc source(dc);
  for (int i = 0; i < pieces.count; ++i) {
    const OverlayPiece& piece = pieces.pieces[size_t(i)];
    HBITMAP bitmap = OverlayBitmap(piece.resourceId);
    // Pieces whose bitmap failed to load, or that have no height, are skipped.
    if (bitmap == nullptr || piece.height <= 0) continue;
    BITMAP size{};
    ::GetObjectW(bitmap, sizeof size, &size);
    base::CSelection selection(source.Get(), bitmap);
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchBlt(dc, piece.x, piece.y, piece.width, piece.height, source.Get(), 0, 0, size.bmWidth,
                 size.bmHeight, SRCCOPY);
  }
}

}  // namespace dx
