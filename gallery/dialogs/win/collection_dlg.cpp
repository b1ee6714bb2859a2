/*
 * A skinned modal dialog that copies a block file into a chosen subfolder of the favourites.
 * OnInitDialog places the close button, a disabled edit showing the block name, the folder combo
 * box and the two buttons, and FillFolderList chooses the first folder. A combo pick notification
 * updates `m_selectedFolder`, and mouse moves switch the hover frames. OnPaint draws everything
 * into an offscreen context. Collect builds the target path, asks before replacing an existing
 * file, and ends with OK only when the copy succeeds.
 */
#include "gallery/dialogs/win/collection_dlg.h"

#include <windowsx.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "gallery/controls/win/pop_tip_dlg.h"
#include "gallery/controls/win/skin_drawing.h"
#include "gallery/dialogs/block_names.h"
#include "gallery/gallery_messages.h"
#include "gallery/preview/win/thumbnail_win32.h"
#include "gallery/views/win/dwg_list_view.h"
#include "shared/base/wide_text.h"

namespace dx {
namespace {

// This label's drawn width is measured in OnInitDialog, and it shifts the folder box, its arrow
// and the folder text to the right.
constexpr wchar_t kFolderLabel[] = L"收藏到：Tesselo>我的收藏>";
constexpr COLORREF kBoxGrey = RGB(153, 153, 153);

}  // namespace

CCollectiondlg::CCollectiondlg(const CDisplayValues& display, HWND parent)
    : CSkinDialog(display, kCollectTemplate, parent, 400, 200, RGB(193, 193, 194)) {}

CCollectiondlg::~CCollectiondlg() = default;

// A null preview falls back to the no-preview bitmap at the picture scale, and the thumbnail is
// made 80 by 80 scaled units against a screen context.
void CCollectiondlg::SetThumbnail(HBITMAP preview) {
  base::CWindowDc screen(nullptr);
  m_thumbnail.Reset(MakeThumbnail(screen.Get(),
                                  preview ? preview : GetNoPreviewBitmap(m_display.PictureScale()),
                                  m_display.Scaled(80), m_display.Scaled(80), m_display.Scale()));
}

std::u16string CCollectiondlg::FavouritesFolder() const {
  // The result ends with a backslash, so callers append a subfolder name or "*" directly.
  return m_dataFolder + u"\\Blocara\\我的收藏\\";
}

RECT CCollectiondlg::FolderBox() const {
  // The box starts just after the measured label text, so a wider label pushes the box right
  // instead of overlapping it.
  return RECT{m_display.Scaled(116) + m_labelWidth, m_display.Scaled(100),
              m_display.Scaled(214) + m_labelWidth, m_display.Scaled(124)};
}

RECT CCollectiondlg::NameBox() const {
  return m_display.ScaledRect(164, 59, 379, 83);
}

bool CCollectiondlg::OnInitDialog() {
  RECT client;
  // The frame is set up first, and the close button then moves to the top-right, 21 units from the
  // right edge and 16 units square.
  SetUpFrame(kCloseId, 0, 0);
  ::GetClientRect(Handle(), &client);
  ::MoveWindow(m_closeButton.Handle(), client.right - m_display.Scaled(21), m_display.Scaled(12),
               m_display.Scaled(16), m_display.Scaled(16), TRUE);
  {
    base::CWindowDc dc(Handle());
    // The label is measured with the same normal font OnPaint draws it with, so the box, arrow and
    // folder text line up with the text.
    m_labelWidth =
        int(EstimateTextWidth(dc.Get(), base::ToU16(kFolderLabel), m_display.NormalFont()).cx);
  }
  // The edit is disabled: it only shows the name, and Collect reads its text back. It is created
  // at zero size and then moved one unit inside NameBox.
  HWND edit = ::CreateWindowExW(
      0, L"EDIT", base::AsWide(m_blockName), WS_CHILD | WS_VISIBLE | WS_DISABLED | ES_AUTOHSCROLL,
      0, 0, 0, 0, Handle(), reinterpret_cast<HMENU>(INT_PTR(kNameEditId)), nullptr, nullptr);
  ::MoveWindow(edit, m_display.Scaled(165), m_display.Scaled(60), m_display.Scaled(213),
               m_display.Scaled(22), TRUE);
  ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_display.NormalFont()), TRUE);

  framework::ControlSpec list;
  list.id = kFolderListId;
  m_folderList.Create(Handle(), list);
  // The combo sits over FolderBox, and its height adds 160 units for the drop-down list; item
  // heights are set for both the selection field (−1) and the list items (0).
  const RECT box = FolderBox();
  ::MoveWindow(m_folderList.Handle(), box.left, box.top, m_display.Scaled(98),
               m_display.Scaled(24) + m_display.Scaled(160), FALSE);
  ::SendMessageW(m_folderList.Handle(), CB_SETITEMHEIGHT, WPARAM(-1), m_display.Scaled(16));
  ::SendMessageW(m_folderList.Handle(), CB_SETITEMHEIGHT, 0, m_display.Scaled(16));
  FillFolderList();

  framework::ControlSpec spec;
  spec.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  spec.id = kCollectId;
  spec.text = L"收藏";
  spec.x = 105;
  spec.y = 155;
  spec.width = 80;
  spec.height = 24;
  m_collectButton.Create(Handle(), spec);
  // The cancel button reuses the collect button's spec and changes only its id, text and x
  // position.
  spec.id = kCancelId;
  spec.text = L"取消";
  spec.x = 215;
  m_cancelButton.Create(Handle(), spec);
  return true;
}

void CCollectiondlg::FillFolderList() {
  // The pattern lists every entry of the favourites folder, and only directories other than "."
  // and ".." are added.
  const std::u16string pattern = FavouritesFolder() + u"*";
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(base::AsWide(pattern), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") {
        ::SendMessageW(m_folderList.Handle(), CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(name.c_str()));
      }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  // When no subfolder is found, or the search fails, a default folder name is offered, so item 0
  // always exists to select.
  if (::SendMessageW(m_folderList.Handle(), CB_GETCOUNT, 0, 0) <= 0) {
    ::SendMessageW(m_folderList.Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"收藏夹1"));
  }
  wchar_t first[MAX_PATH] = {};
  // Item 0's text is copied only if it fits MAX_PATH with its terminator; otherwise `first` stays
  // empty and so does the selected folder.
  if (::SendMessageW(m_folderList.Handle(), CB_GETLBTEXTLEN, 0, 0) < MAX_PATH) {
    ::SendMessageW(m_folderList.Handle(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
  }
  m_selectedFolder = base::ToU16(first);
  ::SendMessageW(m_folderList.Handle(), CB_SETCURSEL, 0, 0);
}

// Commands from any other control are ignored.
void CCollectiondlg::OnCommand(UINT id, UINT, HWND) {
  switch (id) {
    case kCancelId:
    case kCloseId:
      EndDialog(IDCANCEL);
      return;
    case kCollectId:
      Collect();
      return;
  }
}

void CCollectiondlg::Collect() {
  wchar_t text[MAX_PATH] = {};
  ::GetWindowTextW(Control(kNameEditId), text, MAX_PATH);
  const std::u16string name = base::ToU16(text);
  // The name comes from an existing file, so a flagged name still copies; the
  // flag only shows the message.
  m_invalidName = ContainsSpecialCharacters(name);
  // This is the strip OnPaint fills with the error text when `m_invalidName` is set, so only that
  // strip is repainted.
  const RECT message = m_display.ScaledRect(164, 38, 380, 58);
  ::InvalidateRect(Handle(), &message, FALSE);
  const std::u16string target =
      FavouritesFolder() + m_selectedFolder + u"\\" + CollectedBlockFileName(name);
  // The dialog hides before any question, and the question is parented to this dialog's parent, so
  // only the question shows.
  Show(SW_HIDE);
  if (::GetFileAttributesW(base::AsWide(target)) != INVALID_FILE_ATTRIBUTES) {
    CPopTipDlg question(m_display, ParentWindow());
    question.Configure(L"收藏图块", true, L"此位置包含同名图块", L"是否替换", L"替换", L"取消");
    // Declining the replacement ends the whole dialog with Cancel rather than returning to it.
    if (question.DoModal() != IDOK) {
      EndDialog(IDCANCEL);
      return;
    }
  }
  const bool copied =
      !m_sourcePath.empty() && ::CopyFileW(base::AsWide(m_sourcePath), base::AsWide(target), FALSE);
  EndDialog(copied ? IDOK : IDCANCEL);
}

bool CCollectiondlg::OnLButtonDown(UINT, POINT point) {
  // The top 31 units act as a title bar for dragging the dialog.
  if (point.y <= m_display.Scaled(31)) {
    StartDrag();
    return true;
  }
  const RECT box = FolderBox();
  // A click on the painted folder box shows the combo and drops its list, so the drawn box works
  // as the combo's face.
  if (::PtInRect(&box, point)) {
    m_folderList.Show(SW_SHOW);
    ::SendMessageW(m_folderList.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  }
  return true;
}

bool CCollectiondlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_MOUSEMOVE: {
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT folderBox = FolderBox();
      const RECT nameBox = NameBox();
      const bool overFolder = ::PtInRect(&folderBox, point) != FALSE;
      const bool overName = ::PtInRect(&nameBox, point) != FALSE;
      // A box is repainted only when its hover state changes, not on every mouse move; the flags
      // are stored after the comparison.
      if (overFolder != m_overFolderBox) ::InvalidateRect(Handle(), &folderBox, FALSE);
      if (overName != m_overNameBox) ::InvalidateRect(Handle(), &nameBox, FALSE);
      m_overFolderBox = overFolder;
      m_overNameBox = overName;
      *result = 0;
      return true;
    }
    case gallery::WM_DIALOG_NOTIFY:
      if (wParam == gallery::kNotifyItemPicked) {
        // The text length is read first, and a buffer of length + 1 holds the terminator before
        // being trimmed back. A bad index returns CB_ERR (−1), which the check skips, leaving the
        // previous folder.
        const int index = m_folderList.ChosenIndex();
        const LRESULT length = ::SendMessageW(m_folderList.Handle(), CB_GETLBTEXTLEN, index, 0);
        if (length >= 0) {
          std::wstring text(size_t(length) + 1, L'\0');
          ::SendMessageW(m_folderList.Handle(), CB_GETLBTEXT, index,
                         reinterpret_cast<LPARAM>(text.data()));
          text.resize(size_t(length));
          m_selectedFolder = base::ToU16(text);
        }
        const RECT box = FolderBox();
        ::InvalidateRect(Handle(), &box, FALSE);
      }
      *result = 0;
      return true;
    // Static and edit children draw the text colour on white, and the white stock brush fills
    // their background; a stock object needs no deleting.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetTextColor(dc, kTextColour);
      ::SetBkColor(dc, kWhite);
      *result = reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
      return true;
    }
  }
  return false;
}

void CCollectiondlg::PaintThumbnail(HDC dc) const {
  if (!m_thumbnail) return;
  BITMAP info{};
  ::GetObjectW(m_thumbnail.Get(), sizeof info, &info);
  // The largest centred square of the picture.
  const int side = std::min(info.bmWidth, info.bmHeight);
  // The selection puts the thumbnail into the memory context for the blit, and local objects end
  // in reverse order, so the bitmap leaves the context before the context goes.
  base::CMemoryDc source(dc);
  base::CSelection selection(source.Get(), m_thumbnail.Get());
  ::SetStretchBltMode(dc, HALFTONE);
  ::StretchBlt(dc, m_display.Scaled(21), m_display.Scaled(51), m_display.Scaled(80),
               m_display.Scaled(80), source.Get(), (info.bmWidth - side) / 2,
               (info.bmHeight - side) / 2, side, side, SRCCOPY);
}

bool CCollectiondlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC target = ::BeginPaint(Handle(), &paint);
  RECT client;
  ::GetClientRect(Handle(), &client);
  {
    // This inner block closes before EndPaint, so the offscreen object ends while the paint
    // context is still valid.
    COffscreen offscreen(target, client);
    HDC dc = offscreen.Dc();
    PaintFrame(dc, L"收藏图块", m_display.ScaledRect(8, 6, 104, 26));
    constexpr UINT kLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    DrawLabel(dc, L"图块名：", m_display.ScaledRect(116, 60, 200, 80), m_display.NormalFont(),
              kTextColour, kLine);
    DrawLabel(dc, kFolderLabel, m_display.ScaledRect(116, 103, 300, 123), m_display.NormalFont(),
              kTextColour, kLine);
    // Each box is framed in the accent blue while the mouse is over it, and in grey otherwise.
    DrawFrame(dc, NameBox(), m_overNameBox ? kAccentBlue : kBoxGrey);
    const RECT box = FolderBox();
    DrawFrame(dc, box, m_overFolderBox ? kAccentBlue : kBoxGrey);
    const int w = m_labelWidth;
    {
      Gdiplus::Graphics graphics(dc);
      graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
      Gdiplus::SolidBrush grey(Gdiplus::Color(136, 136, 136));
      // The arrow is a downward triangle, 12 units wide and 6 tall, at the box's right end,
      // shifted by the label width like the box.
      const Gdiplus::Point corners[] = {{m_display.Scaled(197) + w, m_display.Scaled(110)},
                                        {m_display.Scaled(209) + w, m_display.Scaled(110)},
                                        {m_display.Scaled(203) + w, m_display.Scaled(116)}};
      graphics.FillPolygon(&grey, corners, 3);
    }
    // The folder name sits between 127 and 196 units plus the label width, left of the arrow, and
    // an end ellipsis cuts a name too long for that space.
    DrawLabel(dc, base::ToWide(m_selectedFolder),
              RECT{m_display.Scaled(127) + w, m_display.Scaled(100), m_display.Scaled(196) + w,
                   m_display.Scaled(124)},
              m_display.NormalFont(), kTextColour, kLine);
    PaintThumbnail(dc);
    // The error text is right-aligned in the strip that Collect invalidates.
    if (m_invalidName) {
      DrawLabel(dc, L"包含特殊字符，请修改", m_display.ScaledRect(164, 38, 378, 58),
                m_display.NormalFont(), kErrorColour, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
  }
  ::EndPaint(Handle(), &paint);
  return true;
}

}  // namespace dx
