#include "gallery/app/tessel_dlg.h"

#include <string>

#include "gallery/app/gallery_environment.h"
#include "gallery/app/resource.h"
#include "gallery/controls/win/skin_drawing.h"
#include "gallery/gallery_messages.h"
#include "gallery/model/gallery_paths.h"
#include "shared/base/wide_text.h"

namespace {

constexpr COLORREF kHintColour = RGB(102, 102, 102);
constexpr COLORREF kFrameColour = RGB(136, 136, 136);

void DebugLine(const std::wstring& text) {
  ::OutputDebugStringW(text.c_str());
}

std::wstring JoinNames(const std::vector<std::unique_ptr<gallery::GalleryNode>>& nodes) {
  std::wstring joined;
  for (const auto& node : nodes) {
    if (!joined.empty()) joined += L'|';
    joined += base::ToWide(node->name);
  }
  return joined;
}

}  // namespace

CTesselDlg::CTesselDlg() : framework::CDialog(IDD_TESSEL_DIALOG) {}

CTesselDlg::~CTesselDlg() = default;

void CTesselDlg::SetLaunchParameters(const gallery::LaunchParameters& parameters) {
  m_hHostWnd = reinterpret_cast<HWND>(static_cast<intptr_t>(parameters.hostWindow));
  m_strOper = parameters.oper;
  m_strClass = parameters.categoryPath;
  m_strSearch = parameters.search;
}

bool CTesselDlg::OnInitDialog() {
  m_icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
  Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
  Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));

  m_display.Apply(
      gallery::ReadDisplayScale(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)));
  m_display.LoadSpriteSheet(gallery::GetProgramFolder() + u"\\TesselSkin\\images" +
                            m_display.SkinSuffix() + u".png");

  // 735 x 454 logical, centred on the desktop, top-most.
  int width = m_display.Scaled(735);
  int height = m_display.Scaled(454);
  RECT desktop;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
  ::SetWindowPos(Handle(), nullptr, desktop.left + (desktop.right - desktop.left - width) / 2,
                 desktop.top + (desktop.bottom - desktop.top - height) / 2, width, height,
                 SWP_NOZORDER);
  ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetText(L"Tilevo");

  gallery::CAppProfileStore profile;
  m_catalogueRefreshWanted = gallery::CGallerySettings(profile).CatalogueRefreshWanted();

  DWORD started = ::GetTickCount();
  m_tree = std::make_unique<gallery::CGalleryTree>(gallery::GetDataFolder(), *this);
  m_tree->LoadGalleryTree();
  DebugLine(L"\r\nloaddata:" + std::to_wstring(::GetTickCount() - started) + L"**************\r\n");
  return true;
}

bool CTesselDlg::OnEraseBackground(HDC) {
  return true;
}

bool CTesselDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(Handle(), &paint);
  RECT client;
  ::GetClientRect(Handle(), &client);
  dx::FillSolid(dc, client, dx::kWhite);
  const int band = m_display.Scaled(29);
  dx::FillSolid(dc, RECT{client.left, client.top, client.right, client.top + band},
                dx::kBandColour);
  dx::FillSolid(dc, RECT{client.left, client.bottom - band, client.right, client.bottom},
                dx::kBandColour);
  dx::DrawFrame(dc, client, kFrameColour);
  dx::DrawLabel(dc, L"Tesselo", m_display.ScaledRect(11, 0, 100, 30), m_display.NormalFont(),
                dx::kTextColour, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  dx::DrawLabel(dc, L"（快捷开关：Ctrl+Tab）", m_display.ScaledRect(63, 0, 210, 30),
                m_display.NormalFont(), kHintColour, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  ::EndPaint(Handle(), &paint);
  return true;
}

bool CTesselDlg::OnLButtonDown(UINT, POINT point) {
  // The header band moves the window.
  if (point.y < m_display.Scaled(30)) {
    Post(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    return true;
  }
  return false;
}

bool CTesselDlg::PreTranslateMessage(MSG* message) {
  // Enter and Escape never close the gallery.
  if (message->message == WM_KEYDOWN &&
      (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE)) {
    return true;
  }
  return false;
}

bool CTesselDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case gallery::WM_GALLERY_ACTION:
      OnGalleryAction(wParam, lParam);
      return true;
    case gallery::WM_GALLERY_STATE_QUERY:
      ReportState(reinterpret_cast<HWND>(wParam));
      *result = 1;
      return true;
    default:
      return false;
  }
}

void CTesselDlg::OnGalleryAction(WPARAM action, LPARAM) {
  if (action == gallery::kActionRebuildSidebar) m_bReady = true;
}

void CTesselDlg::OnTreeLoaded() {
  Post(gallery::WM_GALLERY_ACTION, gallery::kActionRebuildSidebar);
}

void CTesselDlg::SetNewFolderEnabled(bool enabled) {
  m_newFolderEnabled = enabled;
}

void CTesselDlg::OnFavouritesReloaded() {}

void CTesselDlg::OnCategoryReloaded(gallery::GalleryNode*) {}

void CTesselDlg::OnLibraryReloaded(gallery::GalleryNode*) {}

void CTesselDlg::ReportState(HWND receiver) const {
  if (receiver == nullptr || !::IsWindow(receiver)) return;
  std::wstring state;
  state += L"hwnd=" + std::to_wstring(reinterpret_cast<intptr_t>(m_hHostWnd)) + L"\n";
  state += L"class=" + base::ToWide(m_strClass) + L"\n";
  state += L"search=" + base::ToWide(m_strSearch) + L"\n";
  state += L"oper=" + base::ToWide(m_strOper) + L"\n";
  state += L"ready=" + std::to_wstring(m_bReady ? 1 : 0) + L"\n";
  state += L"catalogueRefresh=" + std::to_wstring(m_catalogueRefreshWanted ? 1 : 0) + L"\n";
  state += L"dataFolder=" + base::ToWide(gallery::GetDataFolder()) + L"\n";
  state += L"scale=" + std::to_wstring(static_cast<int>(m_display.Scale() * 100.0f + 0.5f)) + L"\n";
  state += L"skin=" + base::ToWide(m_display.SkinSuffix()) + L"\n";
  if (gallery::GalleryNode* root = m_tree ? m_tree->Root() : nullptr) {
    state += L"libraries=" + JoinNames(root->dirs) + L"\n";
    state += L"recent=" + JoinNames(root->files) + L"\n";
    if (gallery::GalleryNode* favourites = m_tree->Favourites()) {
      state += L"favourites=" + JoinNames(favourites->dirs) + L"\n";
    }
    for (const auto& library : root->dirs) {
      if (library->name == gallery::kFavouritesName) continue;
      state +=
          L"categories:" + base::ToWide(library->name) + L"=" + JoinNames(library->dirs) + L"\n";
    }
  }
  COPYDATASTRUCT data = {gallery::kStateReport,
                         static_cast<DWORD>((state.size() + 1) * sizeof(wchar_t)),
                         const_cast<wchar_t*>(state.c_str())};
  ::SendMessageW(receiver, WM_COPYDATA, reinterpret_cast<WPARAM>(Handle()),
                 reinterpret_cast<LPARAM>(&data));
}
