/*
 * Shows online search results as a report-mode, owner-data list whose rows the parent dialog
 * paints through DrawSearchResultRow, while the control itself tracks only which row and row
 * button lie under the mouse. Mouse moves, hovers and leaves update m_hotRow and m_hotButton and
 * redraw the rows being left and entered. Presses, double-clicks and cache hints become
 * WM_GALLERY_ACTION messages sent synchronously to the parent with the row index as LPARAM. A
 * one-pixel-wide image list fixes the row height, and the scroll-bar overlay is refreshed after
 * each paint. Create must succeed before the other methods, which all use m_hWnd.
 */
#include "gallery/views/win/search_list_ctrl.h"

#include <windowsx.h>

#include <string>

#include "gallery/controls/win/skin_drawing.h"
#include "gallery/gallery_messages.h"
#include "gallery/preview/win/thumbnail_win32.h"
#include "gallery/views/search_row_rules.h"
#include "shared/base/gdi_object_win32.h"

namespace dx {
namespace {

// Tab stop, owner data, owner-drawn fixed rows, descending sort.
constexpr DWORD kAddedStyles = 0x11420;
constexpr int kColumnWidth = 595;
constexpr COLORREF kSelectedRow = RGB(242, 243, 245);
constexpr COLORREF kPlaceColour = RGB(153, 153, 153);
constexpr COLORREF kButtonFrame = RGB(153, 153, 153);
constexpr COLORREF kBarTrack = RGB(193, 193, 193);

// The UTF-16 code units are reinterpreted as wchar_t, which is 16 bits on Windows. Exactly size
// units are copied, so the view needs no terminator.
std::wstring Wide(std::u16string_view text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

// The logical box is scaled by the display first and then shifted by the row's top-left corner.
// For example, if the scale is 1 and the row starts at (0, 120), the box (100, 10, 420, 30)
// becomes (100, 130, 420, 150).
RECT InRow(const RECT& row, const CDisplayValues& display, int left, int top, int right,
           int bottom) {
  const RECT area = display.ScaledRect(left, top, right, bottom);
  return RECT{row.left + area.left, row.top + area.top, row.left + area.right,
              row.top + area.bottom};
}

void DrawPicture(HDC dc, const RECT& row, HBITMAP picture, const CDisplayValues& display) {
  BITMAP info{};
  // Nothing is drawn for a null bitmap or for one that GetObjectW cannot describe.
  if (picture == nullptr || ::GetObjectW(picture, sizeof info, &info) == 0) return;
  base::CMemoryDc source(dc);
  base::CSelection selection(source.Get(), picture);
  // The whole bitmap is stretched into 90 by kRowHeight logical pixels at the row's left edge.
  // HALFTONE makes the shrink smooth, and the caller's stretch mode is put back afterwards so the
  // DC is left as it was found.
  const int previous = ::SetStretchBltMode(dc, HALFTONE);
  ::StretchBlt(dc, row.left, row.top, display.Scaled(90), display.Scaled(kRowHeight), source.Get(),
               0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  ::SetStretchBltMode(dc, previous);
}

void DrawRowButton(HDC dc, const RECT& area, const std::wstring& text, bool hovered,
                   const CDisplayValues& display) {
  // When hovered, both the frame and the text turn accent blue; otherwise the frame is grey and
  // the text uses the normal text colour.
  DrawFrame(dc, area, hovered ? kAccentBlue : kButtonFrame);
  DrawLabel(dc, text, area, display.NormalFont(), hovered ? kAccentBlue : kTextColour,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

void DrawSearchResultRow(HDC dc, const RECT& row, const SearchRowLook& look,
                         const CDisplayValues& display) {
  // The background goes down first so that every later piece is painted over it. Selected rows get
  // the light grey fill and all others get white.
  FillSolid(dc, row, look.selected ? kSelectedRow : kWhite);
  DrawPicture(dc, row, look.picture ? look.picture : GetNoPreviewBitmap(display.PictureScale()),
              display);
  constexpr UINT kLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
  // Both text lines use the same column, x 100 to 420, with an ellipsis at the end: the name sits
  // at y 10 to 30 and the place at y 34 to 54.
  DrawLabel(dc, Wide(RowName(look.name)), InRow(row, display, 100, 10, 420, 30),
            display.NormalFont(), kTextColour, kLine);
  DrawLabel(dc, Wide(RowPlace(look.library, look.category)), InRow(row, display, 100, 34, 420, 54),
            display.NormalFont(), kPlaceColour, kLine);
  const RowBox& first = kFirstRowButton;
  const RowBox& second = kSecondRowButton;
  // Which buttons appear depends only on look.state. hoveredButton uses the numbering of HitTest,
  // where 1 is the first button and 2 the second.
  if (ShowsFirstButton(look.state)) {
    DrawRowButton(dc, InRow(row, display, first.left, first.top, first.right, first.bottom),
                  L"收藏", look.hoveredButton == 1, display);
  }
  if (ShowsSecondButton(look.state)) {
    DrawRowButton(dc, InRow(row, display, second.left, second.top, second.right, second.bottom),
                  Wide(SecondButtonText(look.state)), look.hoveredButton == 2, display);
  }
  // While the state is 2, a progress label and a 7-logical-pixel track are drawn across the span
  // of both buttons. ProgressFillWidth gives the blue fill's width inside that track.
  if (look.state == 2) {
    DrawLabel(dc, L"正在下载", InRow(row, display, first.left, 8, second.right, 28),
              display.NormalFont(), kTextColour, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const RECT bar = InRow(row, display, first.left, 34, second.right, 41);
    DrawBox(dc, bar, kBarTrack, kBarTrack, 7);
    const int fill = ProgressFillWidth(bar.right - bar.left, look.progress, display.Scaled(8));
    DrawBox(dc, RECT{bar.left, bar.top, bar.left + fill, bar.bottom}, kAccentBlue, kAccentBlue, 7);
  } else if (look.state == 3) {
    DrawLabel(dc, L"下载失败，检查网络", InRow(row, display, 424, 17, 594, 41),
              display.NormalFont(), kErrorColour, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

CSearchListCtrl::~CSearchListCtrl() {
  // The image list is detached before it is destroyed, so the list view never keeps a dead handle.
  // WM_DESTROY does the same when the window goes first.
  if (m_hWnd != nullptr) ListView_SetImageList(m_hWnd, nullptr, LVSIL_SMALL);
  if (m_rowHeight != nullptr) ImageList_Destroy(m_rowHeight);
}

bool CSearchListCtrl::Create(HWND parent, int id, const RECT& area) {
  framework::ControlSpec spec;
  spec.className = WC_LISTVIEWW;
  spec.style = WS_CHILD | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL |
               kAddedStyles;
  spec.id = id;
  spec.x = area.left;
  spec.y = area.top;
  spec.width = area.right - area.left;
  spec.height = area.bottom - area.top;
  // Sizes are already in pixels, so the base class gets a scale of 1.0; only the column width and
  // the row height are scaled here.
  if (!framework::CSubclassWnd::Create(parent, spec, 1.0f)) return false;
  ListView_SetExtendedListViewStyle(m_hWnd, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = m_display.Scaled(kColumnWidth);
  column.pszText = const_cast<wchar_t*>(L"名称");
  ListView_InsertColumn(m_hWnd, 0, &column);
  // The list view takes its row height from the small image list, so a list only 1 pixel wide but
  // Scaled(kRowHeight) + 1 high makes every row at least that tall.
  m_rowHeight = ImageList_Create(1, m_display.Scaled(kRowHeight) + 1, ILC_COLOR32, 1, 1);
  ListView_SetImageList(m_hWnd, m_rowHeight, LVSIL_SMALL);
  m_overlay.Attach(m_hWnd);
  m_overlay.Show(SW_HIDE);
  return true;
}

void CSearchListCtrl::SetRowCount(int count) {
  // Old rows are deleted before the new count is set. The hot state is reset because the old
  // indexes may not exist any more, and the whole client area is invalidated with erase.
  ListView_DeleteAllItems(m_hWnd);
  ListView_SetItemCountEx(m_hWnd, count, 0);
  m_hotRow = -1;
  m_hotButton = 0;
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CSearchListCtrl::RedrawRow(int row) const {
  // A row of -1 means there is no hot row, so nothing is redrawn.
  if (row >= 0) ListView_RedrawItems(m_hWnd, row, row);
}

int CSearchListCtrl::HitTest(POINT point, int* button) const {
  *button = 0;
  LVHITTESTINFO hit{};
  hit.pt = point;
  const int row = ListView_HitTest(m_hWnd, &hit);
  if (row < 0) return -1;
  RECT bounds{};
  ListView_GetItemRect(m_hWnd, row, &bounds, LVIR_BOUNDS);
  *button = RowButtonAt(point.x - bounds.left, point.y - bounds.top, m_display.Scale());
  return row;
}

void CSearchListCtrl::TrackHot(POINT point) {
  int button = 0;
  const int row = HitTest(point, &button);
  const bool rowChanged = row != m_hotRow;
  const bool buttonChanged = button != m_hotButton;
  // The old row is redrawn only when the row changes, which drops its lit button. The new row is
  // redrawn when either the row or the button changes.
  if (rowChanged) RedrawRow(m_hotRow);
  m_hotRow = row;
  m_hotButton = button;
  if (rowChanged || buttonChanged) {
    RedrawRow(row);
    // Tracking is requested only while m_tracking is false. If TrackMouseEvent fails, m_tracking
    // stays false and the next change tries again.
    if (!m_tracking) {
      TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_HOVER, m_hWnd, HOVER_DEFAULT};
      m_tracking = ::TrackMouseEvent(&track) != FALSE;
    }
  }
}

void CSearchListCtrl::SendAction(WPARAM action, int row) const {
  ::SendMessageW(::GetParent(m_hWnd), gallery::WM_GALLERY_ACTION, action, LPARAM(row));
}

bool CSearchListCtrl::OnReflect(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message != WM_NOTIFY) return false;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  switch (header->code) {
    case LVN_GETDISPINFOW:
      *result = 0;  // the rows are drawn by the main dialog
      return true;
    case LVN_ODCACHEHINT: {
      const auto* hint = reinterpret_cast<const NMLVCACHEHINT*>(lParam);
      // The range iFrom to iTo is inclusive, and one action is sent per row in ascending order.
      // For example, a hint of 2 to 5 sends actions for rows 2, 3, 4 and 5.
      for (int row = hint->iFrom; row <= hint->iTo; ++row) {
        SendAction(gallery::kActionLoadResultThumbnail, row);
      }
      *result = 0;
      return true;
    }
  }
  return false;
}

LRESULT CSearchListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_MOUSEMOVE:
      TrackHot(point);
      break;
    // Hover tracking ends when this message arrives, so m_tracking is cleared and the next hot
    // change asks for tracking again.
    case WM_MOUSEHOVER:
      TrackHot(point);
      m_tracking = false;
      break;
    case WM_MOUSELEAVE:
      // The mouse is gone: no row or button stays lit.
      m_tracking = false;
      RedrawRow(m_hotRow);
      m_hotRow = -1;
      m_hotButton = 0;
      break;
    case WM_LBUTTONDOWN: {
      // TrackHot runs first so that the press acts on this exact point rather than on a hot state
      // left by an earlier move. The message then still reaches DefaultProc, so the list view
      // selects the row as usual.
      TrackHot(point);
      if (m_hotRow >= 0 && m_hotButton == 1) {
        SendAction(gallery::kActionCollectResult, m_hotRow);
      } else if (m_hotRow >= 0 && m_hotButton == 2) {
        SendAction(gallery::kActionInsertResult, m_hotRow);
      }
      break;
    }
    case WM_LBUTTONDBLCLK: {
      int button = 0;
      const int row = HitTest(point, &button);
      RECT bounds{};
      // Only points that InDoubleClickArea accepts, measured from the row's top-left corner,
      // insert the result. Any other double-click on a row is passed on unchanged.
      if (row >= 0 && ListView_GetItemRect(m_hWnd, row, &bounds, LVIR_BOUNDS) &&
          InDoubleClickArea(point.x - bounds.left, point.y - bounds.top, m_display.Scale())) {
        SendAction(gallery::kActionInsertResult, row);
      }
      break;
    }
    case WM_DESTROY:
      ListView_SetImageList(m_hWnd, nullptr, LVSIL_SMALL);
      break;
    case WM_PAINT: {
      // The default paint runs first so the overlay draws on top of it. Returning here keeps
      // DefaultProc from being called a second time.
      const LRESULT result = DefaultProc(message, wParam, lParam);
      m_overlay.Update();
      return result;
    }
  }
  return DefaultProc(message, wParam, lParam);
}

}  // namespace dx
