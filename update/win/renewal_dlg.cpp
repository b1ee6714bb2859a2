#include "renewal_dlg.h"

#include <commctrl.h>
#include <objidl.h>
#include <shlwapi.h>

#include "framework/app.h"
#include "framework/text.h"
#include "gdiplus_include.h"
#include "product_table.h"
#include "resource.h"
#include "update_description.h"
#include "update_platform.h"
#include "update_worker.h"
#include "usage_report_sender.h"

namespace update {

namespace {

using framework::AsWide;
using framework::ToWide;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kHeaderBand = RGB(87, 149, 235);
constexpr COLORREF kFooterBand = RGB(247, 247, 247);
constexpr COLORREF kDarkText = RGB(6, 6, 10);
constexpr COLORREF kGreyText = RGB(122, 122, 122);
constexpr COLORREF kBorder = RGB(201, 202, 202);
// Notes and titles come from outside: an "&" in them is text, not a mnemonic.
constexpr UINT kSingleLine = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
constexpr DWORD kServiceGuardMs = 3000;
constexpr LONG kDragBandHeight = 80;

struct FontSpec {
  double size;
  int weight;
};
constexpr FontSpec kFontSpecs[] = {
    {22.88, 400}, {20.02, 400}, {17.16, 400}, {28.6, 1000}, {25.74, 1000}};

void FillArea(HDC dc, int x, int y, int width, int height, COLORREF colour) {
  RECT area{x, y, x + width, y + height};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

// A PNG picture with its alpha channel, from the program's resources.
std::unique_ptr<Gdiplus::Bitmap> LoadPngResource(UINT id) {
  HINSTANCE instance = framework::CApp::Current()->Instance();
  HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(RT_PNG_PICTURE));
  if (!resource) return nullptr;
  auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
  IStream* stream = SHCreateMemStream(bytes, SizeofResource(instance, resource));
  if (!stream) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromStream(stream));
  stream->Release();
  if (picture && picture->GetLastStatus() != Gdiplus::Ok) picture.reset();
  return picture;
}

}  // namespace

CRenewalDlg::CRenewalDlg(const UpdateValues& values) : CDialog(IDD_RENEWAL), values_(values) {}

CRenewalDlg::~CRenewalDlg() {
  for (HFONT font : fonts_) {
    if (font) DeleteObject(font);
  }
  if (headerPicture_) DeleteObject(headerPicture_);
}

void CRenewalDlg::SettleUpdateValues() {
  std::u16string description = UpdateDescriptionPath(values_);
  if (NeedsUpdateDescription(values_) && FileExists(ToWide(description))) {
    // An unreadable file leaves the command-line values in place.
    ReadUpdateDescription(description, &values_);
  }
  if (HasNoAutoUpdateSwitch(values_)) values_.forced = false;
  scale_ = UsableScale(values_.scale);
  layout_ = ComputeRenewalLayout(scale_, values_.forced);
  config_ = LoadConfigFromEnvironment(values_.product_key);
}

bool CRenewalDlg::OnInitDialog() {
  SettleUpdateValues();
  const ProductRow* product = FindProduct(values_.product_key);
  SetText(product ? ToWide(std::u16string(product->window_title)) : std::wstring());
  AddAboutItem();
  SetIcons();
  CreateFonts();
  updateNow_.Attach(m_hWnd, IDC_UPDATE_NOW);
  notNow_.Attach(m_hWnd, IDC_NOT_NOW);
  manualDownload_.Attach(m_hWnd, IDC_MANUAL_DOWNLOAD);
  customerService_.Attach(m_hWnd, IDC_CUSTOMER_SERVICE);
  failureDownload_.Attach(m_hWnd, IDC_FAILURE_DOWNLOAD);
  back_.Attach(m_hWnd, IDC_BACK);
  updateNow_.SetLook(ButtonStyle::kPicture, IDB_UPDATE_STRIP, fonts_[kButtonFont]);
  notNow_.SetLook(ButtonStyle::kPlainPicture, IDB_PLAIN_STRIP, fonts_[kButtonFont]);
  manualDownload_.SetLook(ButtonStyle::kLink, 0, fonts_[kSmallFont]);
  customerService_.SetLook(ButtonStyle::kLink, 0, fonts_[kSmallFont]);
  PlaceControls();
  HRGN region = CreateRoundRectRgn(0, 0, layout_.window_width, layout_.window_height, 5, 5);
  SetWindowRgn(m_hWnd, region, TRUE);  // the window owns the region from here
  failurePicture_ = LoadPngResource(IDR_FAILURE_PICTURE);
  headerPicture_ = static_cast<HBITMAP>(LoadImageW(framework::CApp::Current()->Instance(),
                                                   MAKEINTRESOURCEW(IDB_HEADER_PICTURE),
                                                   IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  return true;
}

void CRenewalDlg::AddAboutItem() const {
  HMENU menu = GetSystemMenu(m_hWnd, FALSE);
  if (!menu) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, L"关于 Update(&A)...");
}

void CRenewalDlg::SetIcons() const {
  HINSTANCE instance = framework::CApp::Current()->Instance();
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
  SetWindowPos(m_hWnd, nullptr, 0, 0, layout_.window_width, layout_.window_height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Place(Item(IDC_UPDATE_NOW), layout_.update_now);
  SetDlgItemTextW(m_hWnd, IDC_UPDATE_NOW, L"立即更新");
  Place(Item(IDC_NOT_NOW), layout_.not_now);
  SetDlgItemTextW(m_hWnd, IDC_NOT_NOW, L"暂不更新");
  Place(Item(IDC_MANUAL_DOWNLOAD), layout_.manual_download);
  SetDlgItemTextW(m_hWnd, IDC_MANUAL_DOWNLOAD, L"手动下载");
  Place(Item(IDC_CUSTOMER_SERVICE), layout_.customer_service);
  Place(Item(IDC_PROGRESS), layout_.progress);
  if (values_.forced) ShowWindow(Item(IDC_NOT_NOW), SW_HIDE);
}

void CRenewalDlg::CreateFonts() {
  for (int i = 0; i < kFontCount; ++i) {
    fonts_[i] =
        CreateFontW(static_cast<int>(scale_ * kFontSpecs[i].size), 0, 0, 0, kFontSpecs[i].weight,
                    FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                    VARIABLE_PITCH | FF_SWISS, L"微软雅黑");
  }
}

RECT CRenewalDlg::LogicalBox(double left, double top, double right, double bottom) const {
  return RECT{Scaled(left, scale_), Scaled(top, scale_), Scaled(right, scale_),
              Scaled(bottom, scale_)};
}

bool CRenewalDlg::OnEraseBackground(HDC) {
  return true;
}

bool CRenewalDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  RECT client;
  GetClientRect(m_hWnd, &client);
  // Painted off screen first, so the view does not flicker while the bar moves.
  HDC buffer = CreateCompatibleDC(dc);
  HBITMAP surface = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(buffer, surface);
  Paint(buffer);
  BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
  SelectObject(buffer, old);
  DeleteObject(surface);
  DeleteDC(buffer);
  EndPaint(m_hWnd, &paint);
  return true;
}

void CRenewalDlg::Paint(HDC dc) const {
  FillArea(dc, 0, 0, Scaled(560, scale_), Scaled(420, scale_), kWhite);
  FillArea(dc, 1, 1, Scaled(558, scale_), Scaled(80, scale_), kHeaderBand);
  FillArea(dc, 1, Scaled(358, scale_), Scaled(558, scale_), Scaled(62, scale_), kFooterBand);
  DrawTextIn(dc, u"版本升级公告", kHeaderFont, kWhite, LogicalBox(27, 22, 160, 62), DT_LEFT);
  PaintFooter(dc);
  if (failureView_) {
    PaintFailure(dc);
  } else {
    PaintNotes(dc);
  }
  DrawHeaderPicture(dc);
  RECT client;
  GetClientRect(m_hWnd, &client);
  HPEN pen = CreatePen(PS_SOLID, 1, kBorder);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  RoundRect(dc, 0, 0, client.right - 1, client.bottom - 1, 5, 5);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void CRenewalDlg::PaintFooter(HDC dc) const {
  DrawTextIn(dc, u"当前版本：" + values_.version_name, kSmallFont, kDarkText,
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
  DrawTextIn(dc, values_.notes_title, kTitleFont, kDarkText, LogicalBox(28, 95, 413, 135), DT_LEFT);
  std::vector<std::u16string> lines = SplitNotes(values_.update_notes);
  for (size_t i = 0; i < lines.size(); ++i) {
    int top = NoteLineTop(i, scale_);
    // Lines below the client area cannot be seen; stop drawing them.
    if (top > client.bottom) break;
    RECT box{Scaled(28, scale_), top, client.right - Scaled(2, scale_), NoteLineTop(i + 1, scale_)};
    DrawTextIn(dc, lines[i], kNoteFont, kDarkText, box, DT_LEFT);
  }
}

void CRenewalDlg::PaintFailure(HDC dc) const {
  if (failurePicture_) {
    Gdiplus::Graphics graphics(dc);
    graphics.DrawImage(failurePicture_.get(), Scaled(245, scale_), Scaled(129, scale_),
                       Scaled(70, scale_), Scaled(70, scale_));
  }
  RECT client;
  GetClientRect(m_hWnd, &client);
  RECT box{0, Scaled(214, scale_), client.right - Scaled(2, scale_), Scaled(254, scale_)};
  DrawTextIn(dc, u"当前网络环境差，更新失败！", kSmallFont, RGB(0, 0, 0), box, DT_CENTER);
}

void CRenewalDlg::DrawHeaderPicture(HDC dc) const {
  if (!headerPicture_) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, headerPicture_);
  SetStretchBltMode(dc, HALFTONE);
  StretchBlt(dc, Scaled(480, scale_), Scaled(10, scale_), Scaled(70, scale_), Scaled(70, scale_),
             source, 0, 0, 70, 70, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

void CRenewalDlg::DrawTextIn(HDC dc, const std::u16string& text, int font, COLORREF colour,
                             RECT box, UINT alignment) const {
  HGDIOBJ old = SelectObject(dc, fonts_[font]);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, AsWide(text), static_cast<int>(text.size()), &box, kSingleLine | alignment);
  SelectObject(dc, old);
}

bool CRenewalDlg::OnLButtonDown(UINT, POINT point) {
  if (point.y > kDragBandHeight) return false;
  ReleaseCapture();
  Send(WM_NCLBUTTONDOWN, HTCAPTION, 0);
  return true;
}

bool CRenewalDlg::PreTranslateMessage(MSG* message) {
  // Enter, Escape, Space and Alt+F4 must not end or trigger anything.
  if (message->message < WM_KEYFIRST || message->message > WM_KEYLAST) return false;
  WPARAM key = message->wParam;
  bool altHeld = (GetKeyState(VK_MENU) & 0x8000) != 0 || (message->lParam & (1 << 29)) != 0;
  return key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE || (key == VK_F4 && altHeld);
}

bool CRenewalDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_UPDATE_FAILED) {
    if (wParam == 0 && lParam == 0) ShowFailureView();
    *result = 0;
    return true;
  }
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == IDM_ABOUTBOX) {
    MessageBoxW(m_hWnd, L"Update 升级程序", L"关于 Update", MB_OK | MB_ICONINFORMATION);
    *result = 0;
    return true;
  }
  return false;
}

void CRenewalDlg::OnCommand(UINT id, UINT notifyCode, HWND) {
  if (notifyCode != BN_CLICKED) return;
  switch (id) {
    case IDC_UPDATE_NOW:
      StartUpdate();
      break;
    case IDC_NOT_NOW:
      DeclineUpdate();
      break;
    case IDC_MANUAL_DOWNLOAD:
    case IDC_FAILURE_DOWNLOAD:
      OpenProductPage();
      ExitProcess(0);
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

void CRenewalDlg::StartUpdate() {
  if (worker_.IsRunning()) return;
  std::wstring readMe = ToWide(values_.host_folder) + L"\\ReadMe.txt";
  if (FileExists(readMe)) DeleteFileW(readMe.c_str());
  ShowWindow(Item(IDC_PROGRESS), SW_SHOW);
  ShowWindow(Item(IDC_UPDATE_NOW), SW_HIDE);
  ShowWindow(Item(IDC_NOT_NOW), SW_HIDE);
  SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETPOS, 0, 0);
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  worker_.Start(
      [worker = CUpdateWorker(values_, m_hWnd, Item(IDC_PROGRESS))]() mutable { worker.Run(); });
  SendUsageReport(values_, config_.report_server);
}

void CRenewalDlg::DeclineUpdate() {
  if (!HasNoAutoUpdateSwitch(values_)) {
    OpenWithShell(ToWide(HostProgramPath(values_, values_.host_executable)),
                  ToWide(values_.host_arguments + std::u16string(kDeclinedMarker)));
  }
  EndDialog(IDCANCEL);
}

void CRenewalDlg::OpenProductPage() const {
  if (!config_.product_page.empty()) OpenWithShell(ToWide(config_.product_page));
}

void CRenewalDlg::OpenCustomerService() {
  DWORD now = GetTickCount();
  if (serviceOpened_ && now - serviceOpenedAt_ <= kServiceGuardMs) return;
  serviceOpened_ = true;
  serviceOpenedAt_ = now;
  OpenWithShell(ToWide(config_.customer_service_page));
}

void CRenewalDlg::ShowFailureView() {
  failureView_ = true;
  failureDownload_.SetLook(ButtonStyle::kPicture, IDB_UPDATE_STRIP, fonts_[kButtonFont]);
  SetDlgItemTextW(m_hWnd, IDC_FAILURE_DOWNLOAD, L"手动下载");
  Place(Item(IDC_FAILURE_DOWNLOAD), ComputeRenewalLayout(scale_, false).update_now);
  back_.SetLook(ButtonStyle::kPlainPicture, IDB_PLAIN_STRIP, fonts_[kButtonFont]);
  SetDlgItemTextW(m_hWnd, IDC_BACK, L"返回");
  Place(Item(IDC_BACK), layout_.not_now);
  ShowWindow(Item(IDC_FAILURE_DOWNLOAD), SW_SHOW);
  ShowWindow(Item(IDC_BACK), SW_SHOW);
  ShowWindow(Item(IDC_PROGRESS), SW_HIDE);
  Invalidate();
}

void CRenewalDlg::ShowNormalView() {
  failureView_ = false;
  ShowWindow(Item(IDC_FAILURE_DOWNLOAD), SW_HIDE);
  ShowWindow(Item(IDC_BACK), SW_HIDE);
  ShowWindow(Item(IDC_UPDATE_NOW), SW_SHOW);
  if (!values_.forced) ShowWindow(Item(IDC_NOT_NOW), SW_SHOW);
  Invalidate();
}

}  // namespace update
