#include "dialogs/win/collection_dlg.h"

#include <windowsx.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "controls/win/control_messages.h"
#include "controls/win/pop_tip_dlg.h"
#include "controls/win/skin_drawing.h"
#include "dialogs/block_names.h"
#include "framework/text.h"
#include "preview/win/display_values.h"
#include "preview/win/thumbnail_win32.h"
#include "views/win/dwg_list_view.h"

namespace dx {
namespace {

constexpr wchar_t kFolderLabel[] = L"收藏到：Tesselo>我的收藏>";
constexpr COLORREF kBoxGrey = RGB(153, 153, 153);

}  // namespace

CCollectiondlg::CCollectiondlg(HWND parent)
    : CSkinDialog(kCollectTemplate, parent, 400, 200, RGB(193, 193, 194)) {}

CCollectiondlg::~CCollectiondlg() {
  if (thumbnail_ != nullptr) ::DeleteObject(thumbnail_);
}

void CCollectiondlg::SetThumbnail(HBITMAP preview) {
  if (thumbnail_ != nullptr) ::DeleteObject(thumbnail_);
  HDC screen = ::GetDC(nullptr);
  thumbnail_ =
      MakeThumbnail(screen, preview ? preview : GetNoPreviewBitmap(), Scaled(80), Scaled(80));
  ::ReleaseDC(nullptr, screen);
}

std::u16string CCollectiondlg::FavouritesFolder() const {
  return dataFolder_ + u"\\Blocara\\我的收藏\\";
}

RECT CCollectiondlg::FolderBox() const {
  return RECT{Scaled(116) + labelWidth_, Scaled(100), Scaled(214) + labelWidth_, Scaled(124)};
}

RECT CCollectiondlg::NameBox() const {
  return ScaledRect(164, 59, 379, 83);
}

bool CCollectiondlg::OnInitDialog() {
  RECT client;
  SetUpFrame(kCloseId, 0, 0);
  ::GetClientRect(Handle(), &client);
  ::MoveWindow(closeButton_.Handle(), client.right - Scaled(21), Scaled(12), Scaled(16), Scaled(16),
               TRUE);
  {
    HDC dc = ::GetDC(Handle());
    labelWidth_ = int(EstimateTextWidth(dc, framework::ToU16(kFolderLabel)).cx);
    ::ReleaseDC(Handle(), dc);
  }
  HWND edit =
      ::CreateWindowExW(0, L"EDIT", framework::AsWide(blockName_),
                        WS_CHILD | WS_VISIBLE | WS_DISABLED | ES_AUTOHSCROLL, 0, 0, 0, 0, Handle(),
                        reinterpret_cast<HMENU>(INT_PTR(kNameEditId)), nullptr, nullptr);
  ::MoveWindow(edit, Scaled(165), Scaled(60), Scaled(213), Scaled(22), TRUE);
  ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(NormalFont()), TRUE);

  framework::ControlSpec list;
  list.id = kFolderListId;
  folderList_.Create(Handle(), list);
  const RECT box = FolderBox();
  ::MoveWindow(folderList_.Handle(), box.left, box.top, Scaled(98), Scaled(24) + Scaled(160),
               FALSE);
  ::SendMessageW(folderList_.Handle(), CB_SETITEMHEIGHT, WPARAM(-1), Scaled(16));
  ::SendMessageW(folderList_.Handle(), CB_SETITEMHEIGHT, 0, Scaled(16));
  FillFolderList();

  framework::ControlSpec spec;
  spec.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  spec.id = kCollectId;
  spec.text = L"收藏";
  spec.x = 105;
  spec.y = 155;
  spec.width = 80;
  spec.height = 24;
  collectButton_.Create(Handle(), spec);
  spec.id = kCancelId;
  spec.text = L"取消";
  spec.x = 215;
  cancelButton_.Create(Handle(), spec);
  return true;
}

void CCollectiondlg::FillFolderList() {
  const std::u16string pattern = FavouritesFolder() + u"*";
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(framework::AsWide(pattern), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") {
        ::SendMessageW(folderList_.Handle(), CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(name.c_str()));
      }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  if (::SendMessageW(folderList_.Handle(), CB_GETCOUNT, 0, 0) <= 0) {
    ::SendMessageW(folderList_.Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"收藏夹1"));
  }
  wchar_t first[MAX_PATH] = {};
  if (::SendMessageW(folderList_.Handle(), CB_GETLBTEXTLEN, 0, 0) < MAX_PATH) {
    ::SendMessageW(folderList_.Handle(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
  }
  selectedFolder_ = framework::ToU16(first);
  ::SendMessageW(folderList_.Handle(), CB_SETCURSEL, 0, 0);
}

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
  const std::u16string name = framework::ToU16(text);
  // The name comes from an existing file, so a flagged name still copies; the
  // flag only shows the message.
  invalidName_ = ContainsSpecialCharacters(name);
  const RECT message = ScaledRect(164, 38, 380, 58);
  ::InvalidateRect(Handle(), &message, FALSE);
  const std::u16string target =
      FavouritesFolder() + selectedFolder_ + u"\\" + CollectedBlockFileName(name);
  Show(SW_HIDE);
  if (::GetFileAttributesW(framework::AsWide(target)) != INVALID_FILE_ATTRIBUTES) {
    CPopTipDlg question(ParentWindow());
    question.Configure(L"收藏图块", true, L"此位置包含同名图块", L"是否替换", L"替换", L"取消");
    if (question.DoModal() != IDOK) {
      EndDialog(IDCANCEL);
      return;
    }
  }
  const bool copied = !sourcePath_.empty() &&
                      ::CopyFileW(framework::AsWide(sourcePath_), framework::AsWide(target), FALSE);
  EndDialog(copied ? IDOK : IDCANCEL);
}

bool CCollectiondlg::OnLButtonDown(UINT, POINT point) {
  if (point.y <= Scaled(31)) {
    StartDrag();
    return true;
  }
  const RECT box = FolderBox();
  if (::PtInRect(&box, point)) {
    folderList_.Show(SW_SHOW);
    ::SendMessageW(folderList_.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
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
      if (overFolder != overFolderBox_) ::InvalidateRect(Handle(), &folderBox, FALSE);
      if (overName != overNameBox_) ::InvalidateRect(Handle(), &nameBox, FALSE);
      overFolderBox_ = overFolder;
      overNameBox_ = overName;
      *result = 0;
      return true;
    }
    case gallery::WM_DIALOG_NOTIFY:
      if (wParam == kNotifyItemPicked) {
        const int index = folderList_.ChosenIndex();
        const LRESULT length = ::SendMessageW(folderList_.Handle(), CB_GETLBTEXTLEN, index, 0);
        if (length >= 0) {
          std::wstring text(size_t(length) + 1, L'\0');
          ::SendMessageW(folderList_.Handle(), CB_GETLBTEXT, index,
                         reinterpret_cast<LPARAM>(text.data()));
          text.resize(size_t(length));
          selectedFolder_ = framework::ToU16(text);
        }
        const RECT box = FolderBox();
        ::InvalidateRect(Handle(), &box, FALSE);
      }
      *result = 0;
      return true;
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
  if (thumbnail_ == nullptr) return;
  BITMAP info{};
  ::GetObjectW(thumbnail_, sizeof info, &info);
  // The largest centred square of the picture.
  const int side = std::min(info.bmWidth, info.bmHeight);
  HDC source = ::CreateCompatibleDC(dc);
  HGDIOBJ previous = ::SelectObject(source, thumbnail_);
  ::SetStretchBltMode(dc, HALFTONE);
  ::StretchBlt(dc, Scaled(21), Scaled(51), Scaled(80), Scaled(80), source,
               (info.bmWidth - side) / 2, (info.bmHeight - side) / 2, side, side, SRCCOPY);
  ::SelectObject(source, previous);
  ::DeleteDC(source);
}

bool CCollectiondlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC target = ::BeginPaint(Handle(), &paint);
  RECT client;
  ::GetClientRect(Handle(), &client);
  {
    COffscreen offscreen(target, client);
    HDC dc = offscreen.Dc();
    PaintFrame(dc, L"收藏图块", ScaledRect(8, 6, 104, 26));
    constexpr UINT kLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    DrawLabel(dc, L"图块名：", ScaledRect(116, 60, 200, 80), NormalFont(), kTextColour, kLine);
    DrawLabel(dc, kFolderLabel, ScaledRect(116, 103, 300, 123), NormalFont(), kTextColour, kLine);
    DrawFrame(dc, NameBox(), overNameBox_ ? kAccentBlue : kBoxGrey);
    const RECT box = FolderBox();
    DrawFrame(dc, box, overFolderBox_ ? kAccentBlue : kBoxGrey);
    const int w = labelWidth_;
    {
      Gdiplus::Graphics graphics(dc);
      graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
      Gdiplus::SolidBrush grey(Gdiplus::Color(136, 136, 136));
      const Gdiplus::Point corners[] = {{Scaled(197) + w, Scaled(110)},
                                        {Scaled(209) + w, Scaled(110)},
                                        {Scaled(203) + w, Scaled(116)}};
      graphics.FillPolygon(&grey, corners, 3);
    }
    DrawLabel(dc, framework::ToWide(selectedFolder_),
              RECT{Scaled(127) + w, Scaled(100), Scaled(196) + w, Scaled(124)}, NormalFont(),
              kTextColour, kLine);
    PaintThumbnail(dc);
    if (invalidName_) {
      DrawLabel(dc, L"包含特殊字符，请修改", ScaledRect(164, 38, 378, 58), NormalFont(),
                kErrorColour, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
  }
  ::EndPaint(Handle(), &paint);
  return true;
}

}  // namespace dx
