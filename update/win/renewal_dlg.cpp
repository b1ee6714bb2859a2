/*
 * The updater's dialog. SettleUpdateValues fixes values, scale, layout and config before anything
 * is built. OnPaint then draws the whole face into an off-screen bitmap: bands, texts, notes or
 * the failure view, the header picture and the border. StartUpdate runs a CUpdateWorker on
 * m_worker with a fresh CCancellation that the dialog shares. The worker posts WM_UPDATE_*
 * messages, and OnMessage turns them into Phase changes. OnCancel and OnManualDownload act by
 * phase: when idle they act at once, and while preparing they request a stop, leaving
 * OnWorkerStopped to do m_afterStop once the worker reports it has ended.
 */
#include "update/win/renewal_dlg.h"

#include <commctrl.h>
#include <objidl.h>
#include <shlwapi.h>

#include "shared/base/file.h"
#include "shared/base/gdi_object_win32.h"
#include "shared/base/wide_text.h"
#include "shared/framework/app.h"
#include "update/core/download_progress.h"
#include "update/core/product_table.h"
#include "update/core/update_description.h"
#include "update/res/resource.h"
#include "update/update_messages.h"
#include "update/win/gdiplus_include.h"
#include "update/win/update_platform.h"
#include "update/win/update_worker.h"
#include "update/win/usage_report_sender.h"

namespace update {

namespace {

using base::AsWide;
using base::ToWide;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kHeaderBand = RGB(87, 149, 235);
constexpr COLORREF kFooterBand = RGB(247, 247, 247);
constexpr COLORREF kDarkText = RGB(6, 6, 10);
constexpr COLORREF kGreyText = RGB(122, 122, 122);
constexpr COLORREF kBorder = RGB(201, 202, 202);
// Notes and titles come from outside: an "&" in them is text, not a mnemonic.
constexpr UINT kSingleLine = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
// Minimum time between two openings of the customer-service page, against double clicks.
constexpr DWORD kServiceGuardMs = 3000;
// Height in client pixels of the top band that drags the window; it is compared with the unscaled
// click position.
constexpr LONG kDragBandHeight = 80;

struct FontSpec {
  double size;
  int weight;
};
// Indexed by FontIndex: button, note, small, header, title. The size times m_scale gives the font
// height in pixels, so at scale 1.5 the button font is 22.88 × 1.5 = 34.32, cut to 34.
constexpr FontSpec kFontSpecs[] = {
    {22.88, 400}, {20.02, 400}, {17.16, 400}, {28.6, 1000}, {25.74, 1000}};

void FillArea(HDC dc, int x, int y, int width, int height, COLORREF colour) {
  RECT area{x, y, x + width, y + height};
  base::CBrush brush(CreateSolidBrush(colour));
  FillRect(dc, &area, brush.Get());
}

// A PNG picture with its alpha channel, from the program's resources.
std::unique_ptr<Gdiplus::Bitmap> LoadPngResource(UINT id) {
  HINSTANCE instance = framework::CApp::Current()->Instance();
  // Looked up under the custom type RT_PNG_PICTURE, not as a bitmap resource.
  HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(RT_PNG_PICTURE));
  if (!resource) return nullptr;
  auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
  // SHCreateMemStream copies the resource bytes into a new stream that GDI+ can decode.
  IStream* stream = SHCreateMemStream(bytes, SizeofResource(instance, resource));
  if (!stream) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromStream(stream));
  stream->Release();
  // A picture that failed to decode is dropped, so PaintFailure draws only its text.
  if (picture && picture->GetLastStatus() != Gdiplus::Ok) picture.reset();
  return picture;
}

}  // namespace

CRenewalDlg::CRenewalDlg(const UpdateValues& values) : CDialog(IDD_RENEWAL), m_values(values) {}

CRenewalDlg::~CRenewalDlg() {
  // The worker ends before the program does. After an ordinary end of the window it has done
  // so already; after a quit message it stops cleanly here, or finishes the installation.
  if (m_cancellation) m_cancellation->Request();
  // m_cancellation is null if no update was ever started; the wait blocks until any worker has
  // returned.
  m_worker.Wait(INFINITE);
}

void CRenewalDlg::SettleUpdateValues() {
  std::u16string description = UpdateDescriptionPath(m_values);
  // The description file is read only when NeedsUpdateDescription asks for it and the file exists.
  if (NeedsUpdateDescription(m_values) && base::FileExists(description)) {
    // An unreadable file leaves the command-line values in place.
    ReadUpdateDescription(description, &m_values);
  }
  // The switch turns off forced mode, which brings back the not-now button.
  if (HasNoAutoUpdateSwitch(m_values)) m_values.forced = false;
  m_scale = UsableScale(m_values.scale);
  // The layout, fonts and all painting derive from m_scale, so it must be settled first.
  m_layout = ComputeRenewalLayout(m_scale, m_values.forced);
  // Report server and page addresses come from the environment, keyed by the product.
  m_config = LoadConfigFromEnvironment(m_values.productKey);
}

bool CRenewalDlg::OnInitDialog() {
  SettleUpdateValues();
  const ProductRow* product = FindProduct(m_values.productKey);
  // An unknown product key leaves the window title empty.
  SetText(product ? ToWide(std::u16string(product->windowTitle)) : std::wstring());
  AddAboutItem();
  SetIcons();
  CreateFonts();
  m_updateNow.Attach(m_hWnd, IDC_UPDATE_NOW);
  m_notNow.Attach(m_hWnd, IDC_NOT_NOW);
  m_manualDownload.Attach(m_hWnd, IDC_MANUAL_DOWNLOAD);
  m_customerService.Attach(m_hWnd, IDC_CUSTOMER_SERVICE);
  m_failureDownload.Attach(m_hWnd, IDC_FAILURE_DOWNLOAD);
  m_back.Attach(m_hWnd, IDC_BACK);
  // The fonts are created first because SetLook only keeps the handle; the dialog's m_fonts owns
  // them.
  m_updateNow.SetLook(ButtonStyle::kPicture, IDB_UPDATE_STRIP, m_fonts[kButtonFont].Get());
  m_notNow.SetLook(ButtonStyle::kPlainPicture, IDB_PLAIN_STRIP, m_fonts[kButtonFont].Get());
  m_manualDownload.SetLook(ButtonStyle::kLink, 0, m_fonts[kSmallFont].Get());
  m_customerService.SetLook(ButtonStyle::kLink, 0, m_fonts[kSmallFont].Get());
  PlaceControls();
  // Corners rounded with a 5-pixel ellipse, matching the RoundRect border drawn in Paint.
  HRGN region = CreateRoundRectRgn(0, 0, m_layout.windowWidth, m_layout.windowHeight, 5, 5);
  SetWindowRgn(m_hWnd, region, TRUE);  // the window owns the region from here
  m_failurePicture = LoadPngResource(IDR_FAILURE_PICTURE);
  m_headerPicture.Reset(static_cast<HBITMAP>(LoadImageW(framework::CApp::Current()->Instance(),
                                                        MAKEINTRESOURCEW(IDB_HEADER_PICTURE),
                                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  return true;
}

void CRenewalDlg::AddAboutItem() const {
  HMENU menu = GetSystemMenu(m_hWnd, FALSE);
  if (!menu) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // Handled under WM_SYSCOMMAND in OnMessage by the same IDM_ABOUTBOX id.
  AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, L"关于 Update(&A)...");
}

void CRenewalDlg::SetIcons() const {
  HINSTANCE instance = framework::CApp::Current()->Instance();
  // Each icon slot gets IDI_UPDATE loaded at the system's size for that slot.
  auto load = [instance](int size) {
    return reinterpret_cast<LPARAM>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_UPDATE), IMAGE_ICON, size, size, 0));
  };
  Send(WM_SETICON, ICON_BIG, load(GetSystemMetrics(SM_CXICON)));
  Send(WM_SETICON, ICON_SMALL, load(GetSystemMetrics(SM_CXSMICON)));
}

void CRenewalDlg::Place(HWND control, const PixelRect& rect) const {
  MoveWindow(control, rect.x, rect.y, rect.width, rect.height, TRUE);
}

void CRenewalDlg::PlaceControls() {
  // The window takes the layout's size but keeps its position and z order.
  SetWindowPos(m_hWnd, nullptr, 0, 0, m_layout.windowWidth, m_layout.windowHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Place(Item(IDC_UPDATE_NOW), m_layout.updateNow);
  SetDlgItemTextW(m_hWnd, IDC_UPDATE_NOW, L"立即更新");
  Place(Item(IDC_NOT_NOW), m_layout.notNow);
  SetDlgItemTextW(m_hWnd, IDC_NOT_NOW, L"暂不更新");
  Place(Item(IDC_MANUAL_DOWNLOAD), m_layout.manualDownload);
  SetDlgItemTextW(m_hWnd, IDC_MANUAL_DOWNLOAD, L"手动下载");
  Place(Item(IDC_CUSTOMER_SERVICE), m_layout.customerService);
  Place(Item(IDC_PROGRESS), m_layout.progress);
  // In forced mode the user cannot decline, so not-now is hidden.
  if (m_values.forced) ShowWindow(Item(IDC_NOT_NOW), SW_HIDE);
}

void CRenewalDlg::CreateFonts() {
  for (int i = 0; i < kFontCount; ++i) {
    m_fonts[i].Reset(CreateFontW(static_cast<int>(m_scale * kFontSpecs[i].size), 0, 0, 0,
                                 kFontSpecs[i].weight, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS,
                                 L"微软雅黑"));
  }
}

// Takes coordinates in unscaled units and scales each edge, e.g. 28 at scale 2 becomes 56.
RECT CRenewalDlg::LogicalBox(double left, double top, double right, double bottom) const {
  return RECT{Scaled(left, m_scale), Scaled(top, m_scale), Scaled(right, m_scale),
              Scaled(bottom, m_scale)};
}

bool CRenewalDlg::OnEraseBackground(HDC) {
  // No erase: OnPaint covers the client area entirely, and erasing first would flicker.
  return true;
}

bool CRenewalDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  RECT client;
  GetClientRect(m_hWnd, &client);
  // Painted off screen first, so the view does not flicker while the bar moves.
  {
    base::CMemoryDc buffer(dc);
    // The bitmap is made compatible with the screen DC; one made from the memory DC would be
    // monochrome.
    base::CBitmap surface(CreateCompatibleBitmap(dc, client.right, client.bottom));
    base::CSelection selected(buffer.Get(), surface.Get());
    Paint(buffer.Get());
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer.Get(), 0, 0, SRCCOPY);
  }
  EndPaint(m_hWnd, &paint);
  return true;
}

void CRenewalDlg::Paint(HDC dc) const {
  // Order matters. The bands are inset by one pixel so the border drawn last stays visible, and
  // the header picture is drawn after the texts so it lies on top.
  FillArea(dc, 0, 0, Scaled(560, m_scale), Scaled(420, m_scale), kWhite);
  FillArea(dc, 1, 1, Scaled(558, m_scale), Scaled(80, m_scale), kHeaderBand);
  FillArea(dc, 1, Scaled(358, m_scale), Scaled(558, m_scale), Scaled(62, m_scale), kFooterBand);
  DrawTextIn(dc, u"版本升级公告", kHeaderFont, kWhite, LogicalBox(27, 22, 160, 62), DT_LEFT);
  PaintFooter(dc);
  if (m_failureView) {
    PaintFailure(dc);
  } else {
    PaintNotes(dc);
  }
  DrawHeaderPicture(dc);
  RECT client;
  GetClientRect(m_hWnd, &client);
  base::CPen pen(CreatePen(PS_SOLID, 1, kBorder));
  base::CSelection penSelected(dc, pen.Get());
  // NULL_BRUSH makes RoundRect draw only the outline, keeping what is already painted inside.
  base::CSelection noFill(dc, GetStockObject(NULL_BRUSH));
  RoundRect(dc, 0, 0, client.right - 1, client.bottom - 1, 5, 5);
}

void CRenewalDlg::PaintFooter(HDC dc) const {
  DrawTextIn(dc, u"当前版本：" + m_values.versionName, kSmallFont, kDarkText,
             LogicalBox(28, 359, 213, 399), DT_LEFT);
  DrawTextIn(dc, u"当前版本过低，请您更新到最新版本，体验最新功能", kSmallFont, kGreyText,
             LogicalBox(28, 377, 327, 417), DT_LEFT);
  DrawTextIn(dc, u"网络状况差？点击", kSmallFont, kGreyText, LogicalBox(350, 359, 490, 399),
             DT_RIGHT);
  DrawTextIn(dc, u"更新有问题请联系", kSmallFont, kGreyText, LogicalBox(350, 377, 490, 417),
             DT_RIGHT);
}

void CRenewalDlg::PaintNotes(HDC dc) const {
  RECT client;
  GetClientRect(m_hWnd, &client);
  DrawTextIn(dc, m_values.notesTitle, kTitleFont, kDarkText, LogicalBox(28, 95, 413, 135), DT_LEFT);
  // NoteLineTop gives each line's top, and each box reaches down to the next line's top.
  std::vector<std::u16string> lines = SplitNotes(m_values.updateNotes);
  for (size_t i = 0; i < lines.size(); ++i) {
    int top = NoteLineTop(i, m_scale);
    // Lines below the client area cannot be seen; stop drawing them.
    if (top > client.bottom) break;
    RECT box{Scaled(28, m_scale), top, client.right - Scaled(2, m_scale),
             NoteLineTop(i + 1, m_scale)};
    DrawTextIn(dc, lines[i], kNoteFont, kDarkText, box, DT_LEFT);
  }
}

void CRenewalDlg::PaintFailure(HDC dc) const {
  if (m_failurePicture) {
    Gdiplus::Graphics graphics(dc);
    // GDI+ draws the PNG with its alpha, scaled into a 70 x 70 logical square.
    graphics.DrawImage(m_failurePicture.get(), Scaled(245, m_scale), Scaled(129, m_scale),
                       Scaled(70, m_scale), Scaled(70, m_scale));
  }
  RECT client;
  GetClientRect(m_hWnd, &client);
  // The box spans from the left edge to 2 scaled pixels short of the right, so DT_CENTER centres
  // the text across the window.
  RECT box{0, Scaled(214, m_scale), client.right - Scaled(2, m_scale), Scaled(254, m_scale)};
  DrawTextIn(dc, u"当前网络环境差，更新失败！", kSmallFont, RGB(0, 0, 0), box, DT_CENTER);
}

void CRenewalDlg::DrawHeaderPicture(HDC dc) const {
  if (!m_headerPicture) return;
  base::CMemoryDc source(dc);
  base::CSelection selected(source.Get(), m_headerPicture.Get());
  SetStretchBltMode(dc, HALFTONE);
  // The 70 x 70 source at the bitmap's origin is stretched to 70 scaled units.
  StretchBlt(dc, Scaled(480, m_scale), Scaled(10, m_scale), Scaled(70, m_scale),
             Scaled(70, m_scale), source.Get(), 0, 0, 70, 70, SRCCOPY);
}

void CRenewalDlg::DrawTextIn(HDC dc, const std::u16string& text, int font, COLORREF colour,
                             RECT box, UINT alignment) const {
  base::CSelection selected(dc, m_fonts[font].Get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  // The length is passed explicitly, so the text needs no terminating zero; the UTF-16 text goes
  // to DrawTextW as it is.
  DrawTextW(dc, AsWide(text), static_cast<int>(text.size()), &box, kSingleLine | alignment);
}

bool CRenewalDlg::OnLButtonDown(UINT, POINT point) {
  // Clicks below the band return false and go on as usual.
  if (point.y > kDragBandHeight) return false;
  ReleaseCapture();
  // After releasing capture, a caption press is sent so the system runs its own window-move loop.
  Send(WM_NCLBUTTONDOWN, HTCAPTION, 0);
  return true;
}

bool CRenewalDlg::PreTranslateMessage(MSG* message) {
  // Enter, Escape, Space and Alt+F4 must not end or trigger anything. Space too, on purpose:
  // the update starts only from a click, never from a key that lands on the focused button.
  if (message->message < WM_KEYFIRST || message->message > WM_KEYLAST) return false;
  WPARAM key = message->wParam;
  // Bit 29 of lParam is the context code, set when Alt is down during the key message.
  bool altHeld = (GetKeyState(VK_MENU) & 0x8000) != 0 || (message->lParam & (1 << 29)) != 0;
  // Returning true swallows both key-down and key-up messages for these keys, so the dialog
  // manager never acts on them.
  return key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE || (key == VK_F4 && altHeld);
}

bool CRenewalDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_UPDATE_PROGRESS:
      // The worker's value goes to the bar unchanged; the range was set in StartUpdate.
      SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETPOS, wParam, 0);
      return true;
    case WM_UPDATE_INSTALLING:
      m_phase = Phase::kInstalling;
      return true;
    case WM_UPDATE_FINISHED:
      EndDialog(IDOK);
      return true;
    case WM_UPDATE_STOPPED:
      OnWorkerStopped();
      return true;
    case WM_UPDATE_FAILED:
      // A failure message with any nonzero parameter is ignored.
      if (wParam != 0 || lParam != 0) return true;
      if (m_phase == Phase::kStopping) {
        OnWorkerStopped();  // it failed before it saw the request; it ended all the same
      } else {
        m_phase = Phase::kIdle;
        ShowFailureView();
      }
      return true;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved by the system, so they are masked off
      // before comparing.
      if ((wParam & 0xFFF0) != IDM_ABOUTBOX) return false;
      MessageBoxW(m_hWnd, L"Update 升级程序", L"关于 Update", MB_OK | MB_ICONINFORMATION);
      return true;
    default:
      return false;
  }
}

void CRenewalDlg::OnCommand(UINT id, UINT notifyCode, HWND) {
  // Only button clicks act; other notifications from the controls are ignored.
  if (notifyCode != BN_CLICKED) return;
  switch (id) {
    case IDCANCEL:
      OnCancel();
      break;
    case IDC_UPDATE_NOW:
      StartUpdate();
      break;
    case IDC_NOT_NOW:
      DeclineUpdate();
      break;
    case IDC_MANUAL_DOWNLOAD:
    case IDC_FAILURE_DOWNLOAD:
      OnManualDownload();
      break;
    case IDC_CUSTOMER_SERVICE:
      OpenCustomerService();
      break;
    case IDC_BACK:
      ShowNormalView();
      break;
    default:
      break;
  }
}

void CRenewalDlg::OnCancel() {
  switch (m_phase) {
    case Phase::kIdle:
      // Closed like a decline, also from the failure view: the user gets the host back.
      DeclineUpdate();
      break;
    case Phase::kPreparing:
      // Stopped like a decline: the host comes back without the update.
      StopUpdate(AfterStop::kRestartHost);
      break;
    case Phase::kInstalling:
    case Phase::kStopping:
      break;  // the installation ends the program itself; a stop is under way
  }
}

void CRenewalDlg::StartUpdate() {
  // A second click while a worker runs or stops does nothing.
  if (m_phase != Phase::kIdle) return;
  std::u16string readMe = m_values.hostFolder + u"\\ReadMe.txt";
  // Any ReadMe.txt left in the host folder is removed before downloading.
  if (base::FileExists(readMe)) base::RemoveFile(readMe);
  ShowWindow(Item(IDC_PROGRESS), SW_SHOW);
  ShowWindow(Item(IDC_UPDATE_NOW), SW_HIDE);
  ShowWindow(Item(IDC_NOT_NOW), SW_HIDE);
  SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETRANGE32, 0, kProgressRangeMax);
  SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETPOS, 0, 0);
  // RDW_UPDATENOW paints at once, so the progress bar shows before the worker starts.
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Without a known product there is no installer name to download under. A worker of an
  // earlier try has posted its last message and is returning.
  m_worker.Wait(10000);
  // Each try gets its own token, shared by the dialog and this worker alone.
  m_cancellation = std::make_shared<CCancellation>();
  // If the product is unknown or the thread fails to start, the phase stays kIdle and the failure
  // view shows.
  if (!FindProduct(m_values.productKey) ||
      !m_worker.Start(
          [worker = CUpdateWorker(m_values, m_hWnd, m_cancellation)]() mutable { worker.Run(); })) {
    ShowFailureView();
    return;
  }
  m_phase = Phase::kPreparing;
  // The usage report is sent only after the worker has started.
  SendUsageReport(m_values, m_config.reportServer);
}

bool CRenewalDlg::StopUpdate(AfterStop after) {
  // A refused request leaves the phase and m_afterStop unchanged.
  if (!m_cancellation->Request()) return false;
  m_phase = Phase::kStopping;
  m_afterStop = after;
  return true;
}

void CRenewalDlg::OnWorkerStopped() {
  m_phase = Phase::kIdle;
  // The product page is opened only after the worker has cleaned up; any other stop is treated as
  // a decline.
  if (m_afterStop == AfterStop::kOpenProductPage) {
    OpenProductPage();
    EndDialog(IDOK);
  } else {
    DeclineUpdate();
  }
}

void CRenewalDlg::OnManualDownload() {
  switch (m_phase) {
    case Phase::kIdle:
      OpenProductPage();
      EndDialog(IDOK);
      break;
    case Phase::kPreparing:
      // The download stops and cleans up first; the page opens when it has.
      if (!StopUpdate(AfterStop::kOpenProductPage)) OpenProductPage();
      break;
    case Phase::kInstalling:
      OpenProductPage();  // the running installation still ends the program itself
      break;
    case Phase::kStopping:
      break;
  }
}

void CRenewalDlg::DeclineUpdate() {
  // A host executable that is no plain file name is not started (HostProgramPath).
  std::wstring host = ToWide(HostProgramPath(m_values, m_values.hostExecutable));
  // No host start under the no-auto-update switch, or when the host path is empty; kDeclinedMarker
  // is appended to the host's arguments.
  if (!HasNoAutoUpdateSwitch(m_values) && !host.empty()) {
    OpenWithShell(host, ToWide(m_values.hostArguments + std::u16string(kDeclinedMarker)));
  }
  EndDialog(IDCANCEL);
}

void CRenewalDlg::OpenProductPage() const {
  // Only addresses that pass IsWebAddress are handed to the shell.
  if (IsWebAddress(m_config.productPage)) OpenWithShell(ToWide(m_config.productPage));
}

void CRenewalDlg::OpenCustomerService() {
  DWORD now = GetTickCount();
  // Unsigned subtraction survives tick-count wraparound: opened at 0xFFFFF000 and clicked at
  // 0x00000400, the difference is 5120 ms, so the page opens.
  if (m_serviceOpened && now - m_serviceOpenedAt <= kServiceGuardMs) return;
  m_serviceOpened = true;
  // The time is recorded even when the configured address is not a web address.
  m_serviceOpenedAt = now;
  if (IsWebAddress(m_config.customerServicePage)) {
    OpenWithShell(ToWide(m_config.customerServicePage));
  }
}

void CRenewalDlg::ShowFailureView() {
  m_failureView = true;
  m_failureDownload.SetLook(ButtonStyle::kPicture, IDB_UPDATE_STRIP, m_fonts[kButtonFont].Get());
  SetDlgItemTextW(m_hWnd, IDC_FAILURE_DOWNLOAD, L"手动下载");
  // Uses the non-forced layout's update-now position whatever m_values.forced is.
  Place(Item(IDC_FAILURE_DOWNLOAD), ComputeRenewalLayout(m_scale, false).updateNow);
  m_back.SetLook(ButtonStyle::kPlainPicture, IDB_PLAIN_STRIP, m_fonts[kButtonFont].Get());
  SetDlgItemTextW(m_hWnd, IDC_BACK, L"返回");
  // Back takes not-now's place.
  Place(Item(IDC_BACK), m_layout.notNow);
  ShowWindow(Item(IDC_FAILURE_DOWNLOAD), SW_SHOW);
  ShowWindow(Item(IDC_BACK), SW_SHOW);
  ShowWindow(Item(IDC_PROGRESS), SW_HIDE);
  Invalidate();
}

void CRenewalDlg::ShowNormalView() {
  m_failureView = false;
  // The progress bar stays hidden; update-now comes back, and not-now comes back unless forced.
  ShowWindow(Item(IDC_FAILURE_DOWNLOAD), SW_HIDE);
  ShowWindow(Item(IDC_BACK), SW_HIDE);
  ShowWindow(Item(IDC_UPDATE_NOW), SW_SHOW);
  if (!m_values.forced) ShowWindow(Item(IDC_NOT_NOW), SW_SHOW);
  Invalidate();
}

}  // namespace update
