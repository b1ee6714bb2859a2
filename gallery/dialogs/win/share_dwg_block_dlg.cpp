/*
 * Implements the share dialog, which packs the favourites folder into an archive and uploads it.
 * OnInitDialog builds a category combo box, the share and cancel buttons, and a hidden progress
 * bar. Pressing share calls StartSharing, which packs on one worker while a 500 ms timer creeps
 * the bar forward. The worker posts kArchiveMade back, and StartUpload then sends the archive on a
 * second worker, whose progress messages move the bar. Every failure and the upload's end post
 * kSharingEnded with 1 for success or 0 for failure, and OnSharingEnded turns that into the final
 * state.
 */
#include "gallery/dialogs/win/share_dwg_block_dlg.h"

#include <windowsx.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "gallery/controls/win/skin_drawing.h"
#include "gallery/gallery_messages.h"
#include "gallery/model/gallery_paths.h"
#include "gallery/net/window_progress_win32.h"
#include "gallery/net/zip_package.h"
#include "gallery/views/win/dwg_list_view.h"
#include "shared/base/file.h"
#include "shared/base/wide_text.h"

namespace dx {
namespace {

constexpr int kWidth = 250;
constexpr int kHeight = 354;
constexpr UINT_PTR kCreepTimer = 1;
constexpr UINT kCreepIntervalMs = 500;
constexpr WPARAM kArchiveMade = 1;
constexpr WPARAM kSharingEnded = 3;
constexpr COLORREF kBlack = RGB(0, 0, 0);

}  // namespace

CShareDWGblockDlg::CShareDWGblockDlg(const CDisplayValues& display, gallery::CHttpClient& client,
                                     HWND parent)
    : CSkinDialog(display, kShareTemplate, parent, kWidth, kHeight, RGB(136, 136, 136)),
      m_client(client) {}

CShareDWGblockDlg::~CShareDWGblockDlg() = default;

RECT CShareDWGblockDlg::CategoryBox() const {
  return m_display.ScaledRect(77, 214, 171, 238);
}

void CShareDWGblockDlg::Repaint(int left, int top, int right, int bottom) const {
  const RECT area = m_display.ScaledRect(left, top, right, bottom);
  ::InvalidateRect(Handle(), &area, FALSE);
}

bool CShareDWGblockDlg::OnInitDialog() {
  RECT client;
  // The frame is set up at 0, 0 and the close button is then moved 24 pixels in from the real
  // client's right edge.
  SetUpFrame(kCloseId, 0, 0);
  ::GetClientRect(Handle(), &client);
  ::MoveWindow(m_closeButton.Handle(), client.right - m_display.Scaled(24), m_display.Scaled(7),
               m_display.Scaled(16), m_display.Scaled(16), TRUE);

  framework::ControlSpec list;
  list.id = kCategoryListId;
  list.x = 77;
  list.y = 214;
  list.width = 95;
  // The 24-pixel field plus 160 pixels for the dropped-down list.
  list.height = 24 + 160;
  m_categoryList.Create(Handle(), list);
  const int itemHeight = m_display.Scaled(20);
  ::SendMessageW(m_categoryList.Handle(), CB_SETITEMHEIGHT, WPARAM(-1), itemHeight);
  ::SendMessageW(m_categoryList.Handle(), CB_SETITEMHEIGHT, 0, itemHeight);
  // Categories set before the dialog opens are kept; otherwise ShareCategories supplies them.
  if (m_categories.empty()) m_categories = ShareCategories(nullptr);
  for (const std::u16string& category : m_categories) {
    ::SendMessageW(m_categoryList.Handle(), CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(base::AsWide(category)));
  }
  ::SendMessageW(m_categoryList.Handle(), CB_SETCURSEL, 0, 0);
  // The first category is the starting choice, matching the selection set to index 0.
  m_category = m_categories.front();

  framework::ControlSpec spec;
  spec.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  spec.id = kShareId;
  spec.text = L"分享";
  spec.x = 65;
  spec.y = 275;
  spec.width = 120;
  spec.height = 24;
  m_shareButton.Create(Handle(), spec);
  spec.id = kCancelId;
  spec.text = L"取消";
  // The cancel button reuses the share button's x, width and height, 34 logical pixels lower.
  spec.y = 309;
  m_cancelButton.Create(Handle(), spec);

  framework::ControlSpec bar;
  // Without WS_VISIBLE the bar stays hidden until StartSharing shows it.
  bar.style = WS_CHILD;
  bar.id = kProgressId;
  bar.x = 33;
  bar.y = 232;
  bar.width = 182;
  bar.height = 7;
  m_progress.Create(Handle(), bar);
  m_progress.Model().SetRange(0, 100);
  m_progress.barColour = kAccentBlue;
  m_progress.trackColour = RGB(193, 193, 194);
  m_progress.borderColour = RGB(104, 104, 104);
  return true;
}

void CShareDWGblockDlg::OnCommand(UINT id, UINT, HWND) {
  switch (id) {
    case kCancelId:
    case kCloseId:
      EndDialog(IDCANCEL);
      return;
    case kShareId:
      StartSharing();
      return;
  }
}

void CShareDWGblockDlg::StartSharing() {
  // m_sharing is never cleared. After the first press the category box stays hidden and mouse
  // moves over it are ignored, even when a retry is offered.
  m_sharing = true;
  m_shareButton.Show(SW_HIDE);
  m_categoryList.Show(SW_HIDE);
  m_progress.Show(SW_SHOW);
  m_progress.Model().SetRange(0, 100);
  m_creep.StartCreeping();
  m_result = kRunning;
  StartTimer(kCreepTimer, kCreepIntervalMs);
  // Invalidates the band where the category box gives way to the status line, and the band of the
  // two description lines.
  Repaint(0, 190, kWidth, 244);
  Repaint(0, 128, kWidth, 188);
  const std::u16string favourites = gallery::FavouritesPathOf(m_libraryRoot);
  HWND window = Handle();
  // Failing to get an archive path ends with outcome 0 through the same message as any other
  // failure.
  if (!ShareArchivePath(m_libraryRoot, m_category, &m_archivePath)) {
    Post(gallery::WM_DOWNLOAD_PROGRESS, kSharingEnded, 0);
    return;
  }
  // The archive replaces an older one only once complete, so a failed or cut packing never
  // leaves a half archive that a later attempt would send; the favourites are only read.
  const bool started = m_archiveWorker.Start([favourites, archive = m_archivePath, window] {
    const bool packed = gallery::MakeZip(favourites, archive, std::u16string());
    if (packed) {
      framework::PostToWindow(window, gallery::WM_DIALOG_NOTIFY, kArchiveMade, 0);
    } else {
      framework::PostToWindow(window, gallery::WM_DOWNLOAD_PROGRESS, kSharingEnded, 0);
    }
  });
  // A worker that could not start is reported as a failed sharing.
  if (!started) Post(gallery::WM_DOWNLOAD_PROGRESS, kSharingEnded, 0);
}

void CShareDWGblockDlg::StartUpload() {
  HWND window = Handle();
  // The lambda captures the client by reference, so the upload uses the same client object the
  // dialog was given.
  gallery::CHttpClient& client = m_client;
  const bool started = m_uploadWorker.Start(
      [&client, window, address = m_uploadAddress, archive = m_archivePath] {
        gallery::CWindowProgress progress(window);
        std::u16string reply;  // not examined
        const bool uploaded = client.UploadFile(address, u"", archive, &reply, &progress);
        // lParam carries the outcome: 1 when the upload succeeded, 0 otherwise.
        framework::PostToWindow(window, gallery::WM_DOWNLOAD_PROGRESS, kSharingEnded,
                                uploaded ? 1 : 0);
      });
  if (!started) Post(gallery::WM_DOWNLOAD_PROGRESS, kSharingEnded, 0);
}

void CShareDWGblockDlg::OnTimer(UINT_PTR id) {
  if (id != kCreepTimer) return;
  m_progress.SetPos(m_creep.Creep());  // a value outside the range changes nothing
}

void CShareDWGblockDlg::OnSharingEnded(LPARAM outcome) {
  // Only outcomes 0 and 1 are acted on; any other value leaves the state unchanged.
  if (outcome != 0 && outcome != 1) return;
  StopTimer(kCreepTimer);
  m_cancelButton.SetText(L"关闭");
  // On success the bar is filled, the thank-you text replaces the description, and the local
  // archive is deleted. On failure the archive is kept and share reappears as "重新分享", which runs
  // StartSharing again.
  if (outcome == 1) {
    m_progress.SetPos(100);
    m_result = kSucceeded;
    Repaint(0, 138, kWidth, 178);
    Repaint(0, 128, kWidth, 188);
    Repaint(0, 188, kWidth, 228);
    base::RemoveFile(m_archivePath);
    return;
  }
  m_result = kFailed;
  m_shareButton.SetText(L"重新分享");
  m_shareButton.Show(SW_SHOW);
  Repaint(0, 188, kWidth, 228);
}

bool CShareDWGblockDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_MOUSEMOVE: {
      // While sharing, the category box is hidden, so no hover state is tracked.
      if (m_sharing) break;
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT box = CategoryBox();
      const bool over = ::PtInRect(&box, point) != FALSE;
      // Repaints only when the pointer crosses the box edge, not on every move.
      if (over != m_overCategoryBox) {
        m_overCategoryBox = over;
        Repaint(70, 210, 177, 244);
      }
      break;
    }
    case gallery::WM_DIALOG_NOTIFY:
      if (wParam == kArchiveMade) {
        StopTimer(kCreepTimer);
        // The creep timer stops once packing is done; from then on only upload progress moves the
        // bar.
        StartUpload();
      } else if (wParam == gallery::kNotifyItemPicked) {
        const int index = m_categoryList.ChosenIndex();
        // An index outside the category list leaves the current category as it is.
        if (index >= 0 && size_t(index) < m_categories.size()) m_category = m_categories[index];
        Repaint(70, 210, 177, 244);
      }
      break;
    case gallery::WM_DOWNLOAD_PROGRESS:
      if (wParam == gallery::kUploadProgressCode) {
        int position = 0;
        // m_creep decides whether this upload count gives a new bar position.
        if (m_creep.AcceptUpload(int64_t(lParam), ::GetTickCount64(), &position)) {
          m_progress.SetPos(position);
        }
      } else if (wParam == kSharingEnded) {
        OnSharingEnded(lParam);
      }
      break;
    default:
      return false;
  }
  *result = 0;
  return true;
}

bool CShareDWGblockDlg::OnLButtonDown(UINT, POINT point) {
  // The drag band is the top 31 client pixels, not scaled with the display.
  if (point.y <= 31) {
    StartDrag();
    return true;
  }
  const RECT box = CategoryBox();
  if (!m_sharing && ::PtInRect(&box, point)) {
    // Clicks on the box show the combo box and drop its list open, but only before sharing starts.
    m_categoryList.Show(SW_SHOW);
    ::SendMessageW(m_categoryList.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  }
  return true;
}

void CShareDWGblockDlg::PaintStatus(HDC dc) const {
  constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (m_result == kRunning) {
    DrawLabel(dc, L"正在分享", m_display.ScaledRect(0, 188, kWidth, 228), m_display.NormalFont(),
              kTextColour, kCentred);
    return;
  }
  const std::wstring text = m_result == kSucceeded ? L"分享成功" : L"分享失败，请检查网络";
  const int w = int(EstimateTextWidth(dc, base::ToU16(text), m_display.NormalFont()).cx);
  // Centres the 14-pixel icon, a 4-pixel gap and the text as one group. For example, at scale 1
  // with text 100 wide, x = (250 - 18 - 100) / 2 = 66, and the text starts at 84.
  const int x = (m_display.Scaled(kWidth) - m_display.Scaled(18) - w) / 2;
  DrawSkinCell(dc, m_display, m_result == kSucceeded ? kCellSuccess : kCellFailure, false, x,
               m_display.Scaled(201), m_display.Scaled(14), m_display.Scaled(14));
  DrawLabel(dc, text,
            RECT{x + m_display.Scaled(18), m_display.Scaled(188), m_display.Scaled(kWidth),
                 m_display.Scaled(228)},
            m_display.NormalFont(), kTextColour, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

bool CShareDWGblockDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC target = ::BeginPaint(Handle(), &paint);
  RECT client;
  ::GetClientRect(Handle(), &client);
  {
    COffscreen offscreen(target, client);
    HDC dc = offscreen.Dc();
    PaintFrame(dc, L"", m_display.ScaledRect(8, 6, 104, 26));
    constexpr UINT kLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    DrawLabel(dc, L"分享收藏", m_display.ScaledRect(8, 6, 104, 26), m_display.NormalFont(), kBlack,
              kLine);
    DrawSkinCell(dc, m_display, kCellSharePicture, false, m_display.Scaled(85),
                 m_display.Scaled(51), m_display.Scaled(75), m_display.Scaled(75));
    if (m_result == kSucceeded) {
      DrawLabel(dc, L"感谢您的分享", m_display.ScaledRect(0, 158, kWidth, 178),
                m_display.NormalFont(), kTextColour, kCentred);
    } else {
      DrawLabel(dc, L"将收藏分享给Draftix", m_display.ScaledRect(0, 128, kWidth, 168),
                m_display.NormalFont(), kTextColour, kCentred);
      DrawLabel(dc, L"完善图库素材", m_display.ScaledRect(0, 168, kWidth, 188),
                m_display.NormalFont(), kTextColour, kCentred);
    }
    if (!m_sharing) {
      DrawLabel(dc, L"选择种类", m_display.ScaledRect(0, 180, kWidth, 220), m_display.NormalFont(),
                kTextColour, kCentred);
      DrawFrame(dc, CategoryBox(), m_overCategoryBox ? kAccentBlue : RGB(153, 153, 153));
      {
        Gdiplus::Graphics graphics(dc);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        Gdiplus::SolidBrush grey(Gdiplus::Color(136, 136, 136));
        // The three points form a small downward arrow at the right end of the category box.
        const Gdiplus::Point corners[] = {{m_display.Scaled(156), m_display.Scaled(224)},
                                          {m_display.Scaled(166), m_display.Scaled(224)},
                                          {m_display.Scaled(161), m_display.Scaled(229)}};
        graphics.FillPolygon(&grey, corners, 3);
      }
      // The chosen category is drawn inside the box and cut with an ellipsis when too long.
      DrawLabel(dc, base::ToWide(m_category), m_display.ScaledRect(84, 214, 152, 238),
                m_display.NormalFont(), kBlack, kLine);
    } else {
      PaintStatus(dc);
    }
  }
  ::EndPaint(Handle(), &paint);
  return true;
}

}  // namespace dx
