/*
 * Shows block drawings in an owner-data icon list view as thumbnails with fitted labels.
 * SetBlockFiles stores the paths and builds a fresh image list with one empty slot per path. The
 * control then asks for labels through LVN_GETDISPINFOW and hints at the items it will show
 * through LVN_ODCACHEHINT. On each hint, MakePictures reads each preview once, turns it into a
 * thumbnail, fills that slot and records it in m_loaded. Custom draw restyles the selected label,
 * and clicks are posted to the parent as gallery actions.
 */
#include "gallery/views/win/dwg_list_view.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>

#include "gallery/controls/win/skin_drawing.h"
#include "gallery/gallery_messages.h"
#include "gallery/preview/thumbnail_layout.h"
#include "gallery/preview/win/thumbnail_win32.h"
#include "gallery/views/label_rules.h"
#include "shared/base/gdi_object_win32.h"
#include "shared/base/text.h"
#include "shared/base/wide_text.h"

namespace dx {

// The text itself is never measured. One ideograph and one Latin letter are measured, and their
// widths are weighted by how many UTF-16 units take two ANSI bytes. The returned height is the
// ideograph's.
SIZE EstimateTextWidth(HDC dc, const std::u16string& text, HFONT font) {
  base::CSelection selection(dc, font);
  SIZE ideograph{};
  SIZE latin{};
  ::GetTextExtentPoint32W(dc, L"画", 1, &ideograph);
  ::GetTextExtentPoint32W(dc, L"D", 1, &latin);
  const int units = int(text.size());
  const int bytes = int(base::Utf16ToAnsi(text).size());
  return SIZE{EstimateWidthFromCounts(units, bytes, latin.cx, ideograph.cx), ideograph.cy};
}

// Each prefix that FitLabel tries costs a font selection, two measurements and an ANSI conversion,
// all in the normal font that Create sets on the control.
std::u16string FitLabel(const std::u16string& name, const CDisplayValues& display, HDC dc) {
  return FitLabel(name, display.Scale(), [&display, dc](std::u16string_view text) {
    return int(EstimateTextWidth(dc, std::u16string(text), display.NormalFont()).cx);
  });
}

CDWGListView::~CDWGListView() {
  if (m_hWnd != nullptr) ListView_SetImageList(m_hWnd, nullptr, LVSIL_NORMAL);
  if (m_images != nullptr) ImageList_Destroy(m_images);
}

// Images are 32-bit and sized to the default thumbnail cell of the current scale. The list starts
// empty and grows by `grow` images at a time.
HIMAGELIST CDWGListView::NewImageList(int grow) const {
  const CellSize cell = ThumbnailCellSize(m_display.Scale(), 0, 0);
  return ImageList_Create(cell.width, cell.height, ILC_COLOR32, 0, grow);
}

// With LVS_OWNERDATA the control holds only an item count and asks for every label and image,
// which AnswerDisplayInfo answers.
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
  // Labels in the shared normal font, the one FitLabel measures with.
  Send(WM_SETFONT, reinterpret_cast<WPARAM>(m_display.NormalFont()), FALSE);
  ListView_SetIconSpacing(m_hWnd, m_display.Scaled(148), m_display.Scaled(112));
  ListView_SetExtendedListViewStyle(m_hWnd,
                                    LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER);
  m_images = NewImageList(1);
  ListView_SetImageList(m_hWnd, m_images, LVSIL_NORMAL);
  m_overlay.Attach(m_hWnd);
  m_overlay.Show(SW_HIDE);
  return true;
}

// All old images are discarded and every slot is marked unloaded, so no old thumbnail can show for
// a new item. Pictures come later, when the control hints which items it needs.
void CDWGListView::SetBlockFiles(const std::vector<std::u16string>& paths) {
  m_paths = paths;
  m_loaded.clear();
  ListView_DeleteAllItems(m_hWnd);
  ListView_SetImageList(m_hWnd, nullptr, LVSIL_NORMAL);
  if (m_images != nullptr) ImageList_Destroy(m_images);
  m_images = NewImageList(5);
  ImageList_SetBkColor(m_images, RGB(0, 0, 0));
  ListView_SetImageList(m_hWnd, m_images, LVSIL_NORMAL);
  // Creating every slot up front lets ImageList_Replace fill any index, in whatever order the
  // hints arrive.
  ImageList_SetImageCount(m_images, UINT(m_paths.size()));
  m_loaded.assign(m_paths.size(), 0);
  ListView_SetItemCountEx(m_hWnd, int(m_paths.size()), 0);
  // The new items take the old ones' places: laid out and drawn again.
  ListView_Arrange(m_hWnd, LVA_DEFAULT);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDWGListView::UpdateItemText(int index, const std::u16string& text) {
  if (index < 0 || index >= ListView_GetItemCount(m_hWnd)) return;
  base::CWindowDc dc(m_hWnd);
  std::u16string label = FitLabel(text, m_display, dc.Get());
  ListView_SetItemText(m_hWnd, index, 0, reinterpret_cast<wchar_t*>(label.data()));
  ListView_RedrawItems(m_hWnd, index, index);
}

// Indexes that are out of range or already loaded are skipped, so overlapping hints read each
// drawing only once.
void CDWGListView::MakePictures(int from, int to) {
  wchar_t trace[96];
  std::swprintf(trace, 96, L"\r\n nNum:%d,,,,,,from:%d,,,,to:%d", ImageList_GetImageCount(m_images),
                from, to);
  ::OutputDebugStringW(trace);
  const DWORD start = ::GetTickCount();
  base::CWindowDc dc(m_hWnd);
  for (int i = from; i <= to; ++i) {
    if (i < 0 || size_t(i) >= m_loaded.size() || m_loaded[size_t(i)] != 0 ||
        size_t(i) >= m_paths.size() || i >= ImageList_GetImageCount(m_images)) {
      continue;
    }
    base::CBitmap preview(ReadDwgPreview(dc.Get(), base::AsWide(m_paths[size_t(i)])));
    // The shared no-preview picture is passed unwrapped, so it is never deleted. A real preview is
    // deleted by its CBitmap.
    base::CBitmap thumbnail(MakeThumbnail(
        dc.Get(), preview ? preview.Get() : GetNoPreviewBitmap(m_display.PictureScale()), 0, 0,
        m_display.Scale()));
    ImageList_Replace(m_images, i, thumbnail.Get(), nullptr);
    // This is set even when reading failed, so a bad file is not read again until SetBlockFiles
    // runs.
    m_loaded[size_t(i)] = 1;
    ++m_picturesMade;
  }
  std::swprintf(trace, 96, L"\r\n 缓存图片：%lu", ::GetTickCount() - start);
  ::OutputDebugStringW(trace);
}

// The label is rebuilt from the path on every request, then cut to cchTextMax - 1 units and
// terminated. The image index equals the item index, which is the slot MakePictures fills.
void CDWGListView::AnswerDisplayInfo(NMLVDISPINFOW& info) {
  const int index = info.item.iItem;
  if (index < 0 || size_t(index) >= m_paths.size()) return;
  if ((info.item.mask & LVIF_TEXT) && info.item.pszText && info.item.cchTextMax > 0) {
    base::CWindowDc dc(m_hWnd);
    const std::u16string label =
        FitLabel(LabelFromPath(m_paths[size_t(index)]), m_display, dc.Get());
    const size_t count = std::min(label.size(), size_t(info.item.cchTextMax - 1));
    label.copy(reinterpret_cast<char16_t*>(info.item.pszText), count);
    info.item.pszText[count] = L'\0';
  }
  if (info.item.mask & LVIF_IMAGE) info.item.iImage = index;
}

// For a selected item, this draws after the default painting: a 3-pixel accent bar under the
// label, the label area filled white, and the text in bold accent blue, centred in a box 6 pixels
// wider on each side.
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
  base::CSelection font(dc, m_display.BoldFont());
  FillSolid(dc, label, kWhite);
  RECT textArea{label.left - 6, label.top - 4, label.right + 6, label.bottom + 3};
  ::DrawTextW(dc, text, -1, &textArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_WORD_ELLIPSIS);
  return CDRF_SKIPDEFAULT;
}

// A label spanning 100 to 116 invalidates 100 to 132, which covers the 3-pixel bar whenever the
// label is at least 3 pixels tall.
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
      // Repaints the label area so the custom selection look appears or goes. An iItem of -1 names
      // no single item.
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

// Posted, so the parent handles the action after the current message returns.
void CDWGListView::PostAction(WPARAM action, int index) {
  ::PostMessageW(::GetParent(m_hWnd), gallery::WM_GALLERY_ACTION, action, LPARAM(index));
}

LRESULT CDWGListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      const int index = ItemAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // The click still goes on to the default procedure, which does the control's own selection.
      if (index >= 0) PostAction(gallery::kActionSelectionChanged, index);
      break;
    }
    case WM_LBUTTONDBLCLK: {
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int index = ItemAt(point);
      if (index >= 0) {
        RECT label{};
        ListView_GetItemRect(m_hWnd, index, &label, LVIR_LABEL);
        // A double-click on the label gives the label action; anywhere else on the item it inserts
        // the block.
        PostAction(::PtInRect(&label, point) ? gallery::kActionLabelDoubleClicked
                                             : gallery::kActionInsertBlock,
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
      // The overlay is updated after the default painting, so it is drawn on top of the finished
      // list.
      m_overlay.Update();
      return result;
    }
  }
  return DefaultProc(message, wParam, lParam);
}

}  // namespace dx
