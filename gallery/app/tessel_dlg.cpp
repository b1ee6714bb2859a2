#include "tessel_dlg.h"

#include <string>

#include "framework/placement.h"
#include "framework/text.h"
#include "gallery_environment.h"
#include "gallery_messages.h"
#include "gallery_paths.h"
#include "resource.h"

namespace {

using framework::ScaledRect;
using framework::ScalePixels;

constexpr COLORREF kTextColour = RGB(51, 51, 51);
constexpr COLORREF kHintColour = RGB(102, 102, 102);
constexpr COLORREF kBandColour = RGB(242, 243, 245);
constexpr COLORREF kFrameColour = RGB(136, 136, 136);

void FillRectColour(HDC dc, const RECT& area, COLORREF colour) {
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FillRect(dc, &area, brush);
  ::DeleteObject(brush);
}

void DrawLabel(HDC dc, const std::wstring& text, RECT area, HFONT font, COLORREF colour,
               UINT format) {
  HGDIOBJ oldFont = ::SelectObject(dc, font);
  ::SetTextColor(dc, colour);
  ::SetBkMode(dc, TRANSPARENT);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
  ::SelectObject(dc, oldFont);
}

void DebugLine(const std::wstring& text) {
  ::OutputDebugStringW(text.c_str());
}

std::wstring JoinNames(const std::vector<std::unique_ptr<gallery::GalleryNode>>& nodes) {
  std::wstring joined;
  for (const auto& node : nodes) {
    if (!joined.empty()) joined += L'|';
    joined += framework::ToWide(node->name);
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

  gallery::InitDisplayScale(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  float scale = gallery::GetDisplayScale().scale;

  // 735 x 454 logical, centred on the desktop, top-most.
  int width = ScalePixels(735, scale);
  int height = ScalePixels(454, scale);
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
  float scale = gallery::GetDisplayScale().scale;
  const gallery::SharedFonts& fonts = gallery::GetSharedFonts();
  RECT client;
  ::GetClientRect(Handle(), &client);
  FillRectColour(dc, client, RGB(255, 255, 255));
  RECT topBand = {client.left, client.top, client.right, client.top + ScalePixels(29, scale)};
  RECT bottomBand = {client.left, client.bottom - ScalePixels(29, scale), client.right,
                     client.bottom};
  FillRectColour(dc, topBand, kBandColour);
  FillRectColour(dc, bottomBand, kBandColour);
  HBRUSH frame = ::CreateSolidBrush(kFrameColour);
  ::FrameRect(dc, &client, frame);
  ::DeleteObject(frame);
  DrawLabel(dc, L"Tesselo", ScaledRect(11, 0, 100, 30, scale), fonts.normal, kTextColour,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  DrawLabel(dc, L"（快捷开关：Ctrl+Tab）", ScaledRect(63, 0, 210, 30, scale), fonts.normal,
            kHintColour, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  ::EndPaint(Handle(), &paint);
  return true;
}

bool CTesselDlg::OnLButtonDown(UINT, POINT point) {
  // The header band moves the window.
  if (point.y < ScalePixels(30, gallery::GetDisplayScale().scale)) {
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
  if (action == gallery::kActionTreeLoaded) m_bReady = true;
}

void CTesselDlg::OnTreeLoaded() {
  Post(gallery::WM_GALLERY_ACTION, gallery::kActionTreeLoaded);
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
  state += L"class=" + framework::ToWide(m_strClass) + L"\n";
  state += L"search=" + framework::ToWide(m_strSearch) + L"\n";
  state += L"oper=" + framework::ToWide(m_strOper) + L"\n";
  state += L"ready=" + std::to_wstring(m_bReady ? 1 : 0) + L"\n";
  state += L"catalogueRefresh=" + std::to_wstring(m_catalogueRefreshWanted ? 1 : 0) + L"\n";
  state += L"dataFolder=" + framework::ToWide(gallery::GetDataFolder()) + L"\n";
  const gallery::DisplayScale& display = gallery::GetDisplayScale();
  state += L"scale=" + std::to_wstring(static_cast<int>(display.scale * 100.0f + 0.5f)) + L"\n";
  state += L"skin=" + framework::ToWide(display.skinSuffix) + L"\n";
  if (gallery::GalleryNode* root = m_tree ? m_tree->Root() : nullptr) {
    state += L"libraries=" + JoinNames(root->dirs) + L"\n";
    state += L"recent=" + JoinNames(root->files) + L"\n";
    if (gallery::GalleryNode* favourites = m_tree->Favourites()) {
      state += L"favourites=" + JoinNames(favourites->dirs) + L"\n";
    }
    for (const auto& library : root->dirs) {
      if (library->name == gallery::kFavouritesName) continue;
      state += L"categories:" + framework::ToWide(library->name) + L"=" + JoinNames(library->dirs) +
               L"\n";
    }
  }
  COPYDATASTRUCT data = {gallery::kStateReport,
                         static_cast<DWORD>((state.size() + 1) * sizeof(wchar_t)),
                         const_cast<wchar_t*>(state.c_str())};
  ::SendMessageW(receiver, WM_COPYDATA, reinterpret_cast<WPARAM>(Handle()),
                 reinterpret_cast<LPARAM>(&data));
}
