#include "views/win/dwg_list_view.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>

#include "controls/win/control_messages.h"
#include "controls/win/skin_drawing.h"
#include "preview/thumbnail_layout.h"
#include "preview/win/display_values.h"
#include "preview/win/thumbnail_win32.h"
#include "views/label_rules.h"

namespace dx {

SIZE EstimateTextWidth(HDC dc, const std::u16string& text, HFONT font) {
  HGDIOBJ previous = ::SelectObject(dc, font ? font : NormalFont());
  SIZE ideograph{};
  SIZE latin{};
  ::GetTextExtentPoint32W(dc, L"画", 1, &ideograph);
  ::GetTextExtentPoint32W(dc, L"D", 1, &latin);
  const int units = int(text.size());
  const int bytes =
      units == 0 ? 0
                 : ::WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text.c_str()),
                                         units, nullptr, 0, nullptr, nullptr);
  ::SelectObject(dc, previous);
  return SIZE{EstimateWidthFromCounts(units, bytes, latin.cx, ideograph.cx), ideograph.cy};
}

std::u16string FitLabel(const std::u16string& name, HDC dc) {
  return FitLabel(name, SharedDisplay().scale, [dc](std::u16string_view text) {
    return int(EstimateTextWidth(dc, std::u16string(text)).cx);
  });
}

CDWGListView::~CDWGListView() {
  if (m_hWnd != nullptr) ListView_SetImageList(m_hWnd, nullptr, LVSIL_NORMAL);
  if (images_ != nullptr) ImageList_Destroy(images_);
}

HIMAGELIST CDWGListView::NewImageList(int grow) const {
  const CellSize cell = ThumbnailCellSize(SharedDisplay().scale, 0, 0);
  return ImageList_Create(cell.width, cell.height, ILC_COLOR32, 0, grow);
}

bool CDWGListView::Create(HWND parent, int id, const RECT& area) {
  framework::ControlSpec spec;
  spec.className = WC_LISTVIEWW;
  spec.text = L"ListView";
  spec.style = WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_OWNERDATA | LVS_AUTOARRANGE |
               LVS_SHOWSELALWAYS | LVS_SINGLESEL;
  spec.id = id;
  spec.x = area.left;
  spec.y = area.top;
  spec.width = area.right - area.left;
  spec.height = area.bottom - area.top;
  if (!framework::CSubclassWnd::Create(parent, spec, 1.0f)) return false;
  ListView_SetIconSpacing(m_hWnd, Scaled(148), Scaled(112));
  ListView_SetExtendedListViewStyle(m_hWnd,
                                    LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER);
  images_ = NewImageList(1);
  ListView_SetImageList(m_hWnd, images_, LVSIL_NORMAL);
  overlay_.Attach(m_hWnd);
  overlay_.Show(SW_HIDE);
  return true;
}

void CDWGListView::SetBlockFiles(const std::vector<std::u16string>& paths) {
  paths_ = paths;
  loaded_.clear();
  ListView_DeleteAllItems(m_hWnd);
  ListView_SetImageList(m_hWnd, nullptr, LVSIL_NORMAL);
  if (images_ != nullptr) ImageList_Destroy(images_);
  images_ = NewImageList(5);
  ImageList_SetBkColor(images_, RGB(0, 0, 0));
  ListView_SetImageList(m_hWnd, images_, LVSIL_NORMAL);
  ImageList_SetImageCount(images_, UINT(paths_.size()));
  loaded_.assign(paths_.size(), 0);
  ListView_SetItemCountEx(m_hWnd, int(paths_.size()), 0);
}

void CDWGListView::UpdateItemText(int index, const std::u16string& text) {
  if (index < 0 || index >= ListView_GetItemCount(m_hWnd)) return;
  HDC dc = ::GetDC(m_hWnd);
  std::u16string label = FitLabel(text, dc);
  ::ReleaseDC(m_hWnd, dc);
  ListView_SetItemText(m_hWnd, index, 0, reinterpret_cast<wchar_t*>(label.data()));
  ListView_RedrawItems(m_hWnd, index, index);
}

void CDWGListView::MakePictures(int from, int to) {
  wchar_t trace[96];
  std::swprintf(trace, 96, L"\r\n nNum:%d,,,,,,from:%d,,,,to:%d", ImageList_GetImageCount(images_),
                from, to);
  ::OutputDebugStringW(trace);
  const DWORD start = ::GetTickCount();
  HDC dc = ::GetDC(m_hWnd);
  for (int i = from; i <= to; ++i) {
    if (i < 0 || size_t(i) >= loaded_.size() || loaded_[size_t(i)] != 0 ||
        size_t(i) >= paths_.size() || i >= ImageList_GetImageCount(images_)) {
      continue;
    }
    HBITMAP preview =
        ReadDwgPreview(dc, reinterpret_cast<const wchar_t*>(paths_[size_t(i)].c_str()));
    HBITMAP thumbnail = MakeThumbnail(dc, preview ? preview : GetNoPreviewBitmap(), 0, 0);
    ImageList_Replace(images_, i, thumbnail, nullptr);
    loaded_[size_t(i)] = 1;
    ++picturesMade_;
    if (thumbnail) ::DeleteObject(thumbnail);
    if (preview) ::DeleteObject(preview);
  }
  ::ReleaseDC(m_hWnd, dc);
  std::swprintf(trace, 96, L"\r\n 缓存图片：%lu", ::GetTickCount() - start);
  ::OutputDebugStringW(trace);
}

void CDWGListView::AnswerDisplayInfo(NMLVDISPINFOW& info) {
  const int index = info.item.iItem;
  if (index < 0 || size_t(index) >= paths_.size()) return;
  if ((info.item.mask & LVIF_TEXT) && info.item.pszText && info.item.cchTextMax > 0) {
    HDC dc = ::GetDC(m_hWnd);
    const std::u16string label = FitLabel(LabelFromPath(paths_[size_t(index)]), dc);
    ::ReleaseDC(m_hWnd, dc);
    const size_t count = std::min(label.size(), size_t(info.item.cchTextMax - 1));
    label.copy(reinterpret_cast<char16_t*>(info.item.pszText), count);
    info.item.pszText[count] = L'\0';
  }
  if (info.item.mask & LVIF_IMAGE) info.item.iImage = index;
}

LRESULT CDWGListView::CustomDraw(NMLVCUSTOMDRAW& draw) {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPOSTPAINT:
      break;
    default:
      return CDRF_DODEFAULT;
  }
  const int index = int(draw.nmcd.dwItemSpec);
  wchar_t text[51] = {};
  ListView_GetItemText(m_hWnd, index, 0, text, 50);
  if ((ListView_GetItemState(m_hWnd, index, LVIS_SELECTED) & LVIS_SELECTED) == 0) {
    return CDRF_DODEFAULT;
  }
  HDC dc = draw.nmcd.hdc;
  RECT label{};
  ListView_GetItemRect(m_hWnd, index, &label, LVIR_LABEL);
  FillSolid(dc, RECT{label.left, label.bottom, label.right, label.bottom + 3}, kAccentBlue);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, kAccentBlue);
  HGDIOBJ previous = ::SelectObject(dc, BoldFont());
  FillSolid(dc, label, kWhite);
  RECT textArea{label.left - 6, label.top - 4, label.right + 6, label.bottom + 3};
  ::DrawTextW(dc, text, -1, &textArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_WORD_ELLIPSIS);
  ::SelectObject(dc, previous);
  return CDRF_SKIPDEFAULT;
}

void CDWGListView::InvalidateLabel(int index) {
  RECT label{};
  if (!ListView_GetItemRect(m_hWnd, index, &label, LVIR_LABEL)) return;
  label.bottom += label.bottom - label.top;  // the selection bar lies below the label
  ::InvalidateRect(m_hWnd, &label, TRUE);
}

bool CDWGListView::OnReflect(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message != WM_NOTIFY) return false;
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  switch (header->code) {
    case LVN_GETDISPINFOW:
      AnswerDisplayInfo(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
      *result = 0;
      return true;
    case LVN_ODCACHEHINT: {
      const auto* hint = reinterpret_cast<NMLVCACHEHINT*>(lParam);
      MakePictures(hint->iFrom, hint->iTo);
      *result = 0;
      return true;
    }
    case NM_CUSTOMDRAW:
      *result = CustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
      return true;
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
      if (change->iItem >= 0) InvalidateLabel(change->iItem);
      *result = 0;
      return true;
    }
  }
  return false;
}

int CDWGListView::ItemAt(POINT point) const {
  LVHITTESTINFO hit{};
  hit.pt = point;
  return ListView_HitTest(m_hWnd, &hit);
}

void CDWGListView::PostAction(WPARAM action, int index) {
  ::PostMessageW(::GetParent(m_hWnd), gallery::WM_GALLERY_ACTION, action, LPARAM(index));
}

LRESULT CDWGListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      const int index = ItemAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (index >= 0) PostAction(kActionItemPressed, index);
      break;
    }
    case WM_LBUTTONDBLCLK: {
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int index = ItemAt(point);
      if (index >= 0) {
        RECT label{};
        ListView_GetItemRect(m_hWnd, index, &label, LVIR_LABEL);
        PostAction(
            ::PtInRect(&label, point) ? kActionLabelDoubleClicked : kActionPictureDoubleClicked,
            index);
      }
      break;
    }
    case WM_DESTROY:
      // The view owns its image list; without this the control would
      // destroy it too.
      ListView_SetImageList(m_hWnd, nullptr, LVSIL_NORMAL);
      break;
    case WM_PAINT: {
      const LRESULT result = DefaultProc(message, wParam, lParam);
      overlay_.Update();
      return result;
    }
  }
  return DefaultProc(message, wParam, lParam);
}

}  // namespace dx
