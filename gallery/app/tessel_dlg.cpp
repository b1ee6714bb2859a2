/*
 * Implements the gallery's main dialog. It builds skinned controls at logical coordinates scaled
 * through m_display, paints the background and status line off-screen, and routes commands, keys
 * and the private gallery messages. The sidebar (recently used, favourites and one button per
 * library) drives the category buttons, and a chosen category fills the grid from tree nodes held
 * in m_shownItems; search mode swaps in a search box and uses m_localResults instead. Many changes
 * are posted as WM_GALLERY_ACTION so they run after the current handler returns, and reload events
 * clear the node pointer lists so nothing points at replaced nodes, with m_forceReselect making
 * the next click rebuild even the view already selected. Launch parameters are applied by retrying
 * timers once the sidebar has been built, and ReportState sends a text snapshot for the tests.
 */
#include "gallery/app/tessel_dlg.h"

#include <commctrl.h>

// GDI+ headers rely on the min and max macros that NOMINMAX removes.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <string>

#include "gallery/app/core/main_layout.h"
#include "gallery/app/gallery_environment.h"
#include "gallery/app/resource.h"
#include "gallery/controls/skin_cells.h"
#include "gallery/controls/win/skin_drawing.h"
#include "gallery/gallery_messages.h"
#include "gallery/model/gallery_paths.h"
#include "shared/base/file.h"
#include "shared/base/wide_text.h"

namespace {

using gallery::GalleryNode;

// OnCommand dispatches by range, so ids must stay in their range: sidebar buttons in 2000-2050
// (library buttons from 2003), category buttons in 2080-2099, and favourites tools in 2100-2110.
constexpr int kCloseId = 1000;
constexpr int kRecentId = 2000;
constexpr int kFavouritesId = 2001;
constexpr int kAddLibraryId = 2002;
constexpr int kFirstLibraryId = 2003;
constexpr int kFirstCategoryId = 2080;
constexpr int kAddBlockId = 2100;
constexpr int kNewFolderId = 2101;
constexpr int kDeleteBlockId = 2102;
constexpr int kShareId = 2103;
constexpr int kEmptyFolderAddId = 2150;
constexpr int kDownloadId = 2151;
constexpr int kUpdateId = 2152;
constexpr int kRequestBlocksId = 2153;
constexpr int kSearchClearId = 2200;
constexpr int kSearchId = 2201;
constexpr int kBackId = 2202;
constexpr int kLocalTabId = 2203;
constexpr int kOnlineTabId = 2204;
constexpr int kSearchOnlineId = 2205;
// Lies outside every range that OnCommand tests, so its edit notifications reach only the search
// box branch.
constexpr int kSearchBoxId = 3000;
constexpr int kGridId = 2213;

// Launch timers. Each fires once after 350 ms, and OnStartTimer restarts it every 300 ms while the
// sidebar is not yet built.
constexpr UINT_PTR kStartCategoryTimer = 1002;
constexpr UINT_PTR kStartSearchTimer = 1003;
// A sidebar or category click arriving within this many milliseconds of the previous one is
// ignored.
constexpr DWORD kDebounceMs = 350;

// Logical client size. This and every other layout number is turned into pixels through m_display.
constexpr int kWidth = 735;
constexpr int kHeight = 454;

constexpr COLORREF kHintColour = RGB(102, 102, 102);
constexpr COLORREF kFrameColour = RGB(136, 136, 136);
constexpr COLORREF kQuietColour = RGB(153, 153, 153);
constexpr COLORREF kBoxColour = RGB(212, 213, 217);

constexpr UINT kLeftLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kRightLine = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kCentredLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

void DebugLine(const std::wstring& text) {
  ::OutputDebugStringW(text.c_str());
}

// Joins the names with '|' and puts no separator before the first, so an empty list gives an empty
// string. ReportState uses it for the tree lines.
std::wstring JoinNames(const std::vector<std::unique_ptr<GalleryNode>>& nodes) {
  std::wstring joined;
  for (const auto& node : nodes) {
    if (!joined.empty()) joined += L'|';
    joined += base::ToWide(node->name);
  }
  return joined;
}

// The text a category tab's tool tip shows: after the first "..", when it follows the first
// character.
std::wstring CategoryToolTip(const std::u16string& name) {
  // The search starts at index 1. For "A..Roof" dots is 1 and the tip is "Roof". For "..Roof" no
  // ".." begins at index 1 or later, so the whole name becomes the tip. "Roof..x..y" gives "x..y".
  size_t dots = name.find(u"..", 1);
  return base::ToWide(dots == std::u16string::npos ? name : name.substr(dots + 2));
}

// Loads a PNG through GDI+ into a bitmap of its own size.
base::CBitmap LoadPicture(const std::u16string& path) {
  // A missing or unreadable file gives an empty bitmap, which OnPaint treats as absent and
  // replaces with the plain band-and-frame drawing.
  Gdiplus::Bitmap picture(base::AsWide(path));
  HBITMAP bitmap = nullptr;
  if (picture.GetLastStatus() != Gdiplus::Ok ||
      picture.GetHBITMAP(Gdiplus::Color(255, 255, 255), &bitmap) != Gdiplus::Ok) {
    return base::CBitmap();
  }
  return base::CBitmap(bitmap);
}

}  // namespace

CTesselDlg::CTesselDlg() : framework::CDialog(IDD_TESSEL_DIALOG) {}

CTesselDlg::~CTesselDlg() {
  // The dialog cannot end until its catalogue and library workers have stopped, or until each wait
  // of kWorkerEndWaitMs has run out.
  WaitForWorkers();
}

void CTesselDlg::SetLaunchParameters(const gallery::LaunchParameters& parameters) {
  // The host window arrives as an integer. Widening it through intptr_t gives a pointer-sized
  // handle in both 32- and 64-bit builds.
  m_hHostWnd = reinterpret_cast<HWND>(static_cast<intptr_t>(parameters.hostWindow));
  m_strOper = parameters.oper;
  m_strClass = parameters.categoryPath;
  m_strSearch = parameters.search;
}

// --- Window and controls -----------------------------------------------------------------

bool CTesselDlg::OnInitDialog() {
  // LoadIconW loads the system's standard icon size, and the same handle is set as both the big
  // and the small icon.
  m_icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
  Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
  Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));

  // The scale must be applied before LoadSkin, because the sprite and background files are chosen
  // by SkinSuffix, and before any control is placed.
  m_display.Apply(
      gallery::ReadDisplayScale(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)));
  LoadSkin();

  // Needs the data folder. When no catalogue file exists it fetches the catalogue over HTTP on
  // this thread before the window is shown.
  LoadCatalogueAtStart();

  // 735 x 454 logical, centred on the desktop, top-most.
  const int width = m_display.Scaled(kWidth);
  const int height = m_display.Scaled(kHeight);
  // Centred within the work area rather than the whole screen. The second SetWindowPos changes
  // only the Z order, making the window top-most.
  RECT desktop;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
  ::SetWindowPos(Handle(), nullptr, desktop.left + (desktop.right - desktop.left - width) / 2,
                 desktop.top + (desktop.bottom - desktop.top - height) / 2, width, height,
                 SWP_NOZORDER);
  ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetText(L"Tilevo");
  CreateControls();

  // The tree reports back through this dialog (OnTreeLoaded and the reload events), so it is
  // created after the controls those handlers touch.
  m_tree = std::make_unique<gallery::CGalleryTree>(gallery::GetDataFolder(), *this);
  // m_bReady is set only in RebuildSidebar, which runs from a posted action, so it stays false
  // until the message loop runs after this function returns.
  FullLoad();
  // The two launch timers wait for m_bReady before they open the launch category or start the
  // launch search.
  StartTimer(kStartCategoryTimer, 350);
  StartTimer(kStartSearchTimer, 350);
  return true;
}

void CTesselDlg::LoadSkin() {
  // Skin files sit beside the executable. The scale's suffix picks the file set, as
  // images<suffix>.png and main<suffix>.png.
  const std::u16string skin = gallery::GetProgramFolder() + u"\\TesselSkin\\";
  m_display.LoadSpriteSheet(skin + u"images" + m_display.SkinSuffix() + u".png");
  m_background = LoadPicture(skin + u"main" + m_display.SkinSuffix() + u".png");
}

void CTesselDlg::FullLoad() {
  const DWORD started = ::GetTickCount();
  m_tree->LoadGalleryTree();
  // The elapsed milliseconds of the tree load go to the debugger output. GetTickCount wraps
  // around, but unsigned subtraction still gives the right difference across the wrap.
  DebugLine(L"\r\nloaddata:" + std::to_wstring(::GetTickCount() - started) + L"**************\r\n");
}

void CTesselDlg::PlaceControl(HWND control, int left, int top, int right, int bottom) const {
  // Takes logical coordinates and gives scaled pixels. Right and bottom are treated as edges, so
  // width is right minus left.
  const RECT area = m_display.ScaledRect(left, top, right, bottom);
  ::MoveWindow(control, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

void CTesselDlg::CreateButton(dx::CSkinButton& button, int id, const wchar_t* text, int left,
                              int top, int right, int bottom, const dx::SkinCell& cell,
                              bool visible) {
  framework::ControlSpec spec;
  // A button is hidden unless visible is asked for; callers show it when their view needs it.
  spec.style = WS_CHILD | (visible ? WS_VISIBLE : 0);
  spec.id = id;
  spec.text = text;
  button.Create(Handle(), spec);
  button.SetSkinCell(cell);
  PlaceControl(button.Handle(), left, top, right, bottom);
}

void CTesselDlg::CreateControls() {
  // A single tooltip window serves every library and category button. PreTranslateMessage relays
  // mouse messages to it so it can tell when to appear.
  m_toolTips =
      ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr, nullptr, nullptr);
  ::SendMessageW(m_toolTips, TTM_ACTIVATE, TRUE, 0);

  // The close button and the request-blocks button are placed relative to the right edge of the
  // logical width.
  CreateButton(m_closeButton, kCloseId, L"", kWidth - 24, 7, kWidth - 8, 23, dx::kCellClose, true);
  CreateButton(m_recentButton, kRecentId, L"最近使用", 1, 75, 112, 105, dx::kCellRecentlyUsed,
               true);
  CreateButton(m_favouritesButton, kFavouritesId, L"我的收藏", 1, 106, 112, 136,
               dx::kCellFavourites, true);
  // Library buttons are created hidden and unnamed. RebuildSidebar names one button for each
  // library folder and shows it.
  for (size_t i = 0; i < m_libraryButtons.size(); ++i) {
    m_libraryButtons[i] = std::make_unique<dx::CSkinButton>(m_display, 1);
    const gallery::LogicalRect area = gallery::LibraryButtonRect(i);
    CreateButton(*m_libraryButtons[i], kFirstLibraryId + int(i), L"", area.left, area.top,
                 area.right, area.bottom, dx::kCellLibrary, false);
    // Each button gets a tool entry with empty text now, because SetToolTip only updates an entry
    // that already exists.
    AddToolTip(m_libraryButtons[i]->Handle());
  }
  CreateButton(m_addLibraryButton, kAddLibraryId, L"添加图库", 1, 137, 112, 167,
               dx::kCellAddLibrary, false);
  // The sidebar buttons reach one pixel past the sidebar's logical edge.
  for (dx::CSkinButton* button : {&m_recentButton, &m_favouritesButton, &m_addLibraryButton}) {
    RECT area;
    ::GetWindowRect(button->Handle(), &area);
    ::SetWindowPos(button->Handle(), nullptr, 0, 0, area.right - area.left + 1,
                   area.bottom - area.top, SWP_NOMOVE | SWP_NOZORDER);
  }
  // Library buttons get the same extra pixel as the fixed sidebar buttons above.
  for (auto& button : m_libraryButtons) {
    RECT area;
    ::GetWindowRect(button->Handle(), &area);
    ::SetWindowPos(button->Handle(), nullptr, 0, 0, area.right - area.left + 1,
                   area.bottom - area.top, SWP_NOMOVE | SWP_NOZORDER);
  }
  // Category buttons have no skin cell. FillCategoryButtons places them again with the layout for
  // a library or for favourites.
  for (size_t i = 0; i < m_categoryButtons.size(); ++i) {
    m_categoryButtons[i] = std::make_unique<dx::CSubclassButton>(m_display);
    const gallery::LogicalRect area = gallery::CategoryButtonRect(i, false);
    CreateButton(*m_categoryButtons[i], kFirstCategoryId + int(i), L"", area.left, area.top,
                 area.right, area.bottom, dx::SkinCell{}, false);
    AddToolTip(m_categoryButtons[i]->Handle());
  }
  CreateButton(m_addBlockTool, kAddBlockId, L"添加图块", 116, 41, 196, 65, dx::kCellAddBlock,
               false);
  CreateButton(m_newFolderTool, kNewFolderId, L"新建文件夹", 201, 41, 297, 65, dx::kCellNewFolder,
               false);
  CreateButton(m_deleteBlockTool, kDeleteBlockId, L"删除图块", 300, 41, 380, 65,
               dx::kCellDeleteBlock, false);
  CreateButton(m_shareTool, kShareId, L"分享收藏", 385, 41, 465, 65, dx::kCellShareFavourites,
               false);
  // Delete stays disabled until a block is selected in a favourites folder, which arrives as
  // kActionDeleteToolState with an argument of 0 or more.
  m_deleteBlockTool.Enable(false);
  // Kept as a group so that ShowFavouritesTools shows and hides all four together.
  m_favouritesTools = {&m_addBlockTool, &m_newFolderTool, &m_deleteBlockTool, &m_shareTool};
  CreateButton(m_emptyFolderAddButton, kEmptyFolderAddId, L"添加图块", 388, 277, 442, 297,
               dx::SkinCell{}, false);
  CreateButton(m_downloadButton, kDownloadId, L"下载图库", 390, 245, 442, 264, dx::SkinCell{},
               false);
  // Placed at the right end of the status line, inside the area that RepaintTaskLine repaints.
  CreateButton(m_updateButton, kUpdateId, L"点击更新", 676, 430, 730, 446, dx::SkinCell{}, false);
  CreateButton(m_requestBlocksButton, kRequestBlocksId, L"留言加图块", kWidth - 127, 7, kWidth - 42,
               23, dx::SkinCell{}, true);
  CreateButton(m_searchClearButton, kSearchClearId, L"", 597, 44, 613, 60, dx::kCellSearchClear,
               false);
  CreateButton(m_searchButton, kSearchId, L"搜索", 618, 40, 666, 64, dx::SkinCell{}, false);
  CreateButton(m_backButton, kBackId, L"返回", 677, 40, 725, 64, dx::SkinCell{}, false);
  CreateButton(m_localTab, kLocalTabId, L"搜索本地图块", 12, 81, 110, 98, dx::kCellLocalTab, false);
  CreateButton(m_onlineTab, kOnlineTabId, L"搜索在线图块", 12, 105, 110, 135, dx::kCellOnlineTab,
               false);
  CreateButton(m_searchOnlineButton, kSearchOnlineId, L"搜索在线图块", 318, 272, 418, 296,
               dx::SkinCell{}, false);
  // These are hidden together when search mode ends. The clear button appears only while the box
  // holds text.
  m_searchButtons = {&m_searchClearButton, &m_searchButton, &m_backButton,
                     &m_localTab,          &m_onlineTab,    &m_searchOnlineButton};

  // A plain edit with id kSearchBoxId, so its notifications arrive through OnCommand. It has no
  // WS_VISIBLE and stays hidden until search mode.
  m_searchBox =
      ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0,
                        Handle(), reinterpret_cast<HMENU>(INT_PTR(kSearchBoxId)), nullptr, nullptr);
  PlaceControl(m_searchBox, 38, 43, 583, 60);
  ::SendMessageW(m_searchBox, WM_SETFONT, reinterpret_cast<WPARAM>(m_display.NormalFont()), TRUE);

  framework::ControlSpec bar;
  bar.style = WS_CHILD;
  // The bar starts hidden. SetProgressBar uses its visibility to tell a new task's trace from the
  // current one.
  m_progress.Create(Handle(), bar);
  PlaceControl(m_progress.Handle(), 624, 435, 726, 442);
  m_progress.trackColour = RGB(193, 193, 194);
  m_progress.barColour = dx::kAccentBlue;
  m_progress.borderColour = dx::kBandColour;

  // Created and then hidden at once. PlaceGrid moves and resizes it for each view.
  m_grid.Create(Handle(), kGridId, m_display.ScaledRect(113, 72, 730, 415));
  ShowGrid(false);
}

// TTF_IDISHWND makes uId the control's handle, so the tool covers the whole control without a
// rectangle.
void CTesselDlg::AddToolTip(HWND control) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = Handle();
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<wchar_t*>(L"");
  ::SendMessageW(m_toolTips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CTesselDlg::SetToolTip(HWND control, const std::wstring& text) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = Handle();
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<wchar_t*>(text.c_str());
  ::SendMessageW(m_toolTips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CTesselDlg::PlaceGrid(int left, int top, int right, int bottom) {
  PlaceControl(m_grid.Handle(), left, top, right, bottom);
}

void CTesselDlg::ShowControl(HWND control, bool shown) const {
  ::ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

void CTesselDlg::ShowGrid(bool shown) {
  m_grid.Show(shown ? SW_SHOW : SW_HIDE);
  // The overlay comes back with the grid's next paint.
  if (!shown) m_grid.Overlay().Show(SW_HIDE);
}

void CTesselDlg::ShowFavouritesTools(bool shown) {
  for (dx::CSkinButton* tool : m_favouritesTools) ShowControl(tool->Handle(), shown);
}

void CTesselDlg::HideCategoryButtons() {
  for (auto& button : m_categoryButtons) ShowControl(button->Handle(), false);
}

// Invalidates without erasing. OnEraseBackground skips erasing anyway, because OnPaint covers
// every client pixel.
void CTesselDlg::Repaint(int left, int top, int right, int bottom) const {
  const RECT area = m_display.ScaledRect(left, top, right, bottom);
  ::InvalidateRect(Handle(), &area, FALSE);
}

// --- Painting ----------------------------------------------------------------------------

bool CTesselDlg::OnEraseBackground(HDC) {
  // Nothing is erased here. OnPaint fills the whole client area through its off-screen buffer.
  return true;
}

bool CTesselDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC target = ::BeginPaint(Handle(), &paint);
  RECT client;
  ::GetClientRect(Handle(), &client);
  {
    // The inner block makes the off-screen object end before EndPaint is called.
    dx::COffscreen offscreen(target, client);
    HDC dc = offscreen.Dc();
    if (m_background) {
      // Drawn at the band's picture scale, stretched to the window's own scale.
      BITMAP size{};
      ::GetObjectW(m_background.Get(), sizeof size, &size);
      // The memory DC and the bitmap selection end with this block. The selection is destroyed
      // first because it is declared last.
      base::CMemoryDc picture(dc);
      base::CSelection selection(picture.Get(), m_background.Get());
      ::SetStretchBltMode(dc, HALFTONE);
      ::StretchBlt(dc, 0, 0, client.right, client.bottom, picture.Get(), 0, 0, size.bmWidth,
                   size.bmHeight, SRCCOPY);
    } else {
      // Used when the background picture is missing: a white body, bands of 29 logical pixels at
      // the top and bottom, and a frame around the edge.
      dx::FillSolid(dc, client, dx::kWhite);
      const int band = m_display.Scaled(29);
      dx::FillSolid(dc, RECT{0, 0, client.right, band}, dx::kBandColour);
      dx::FillSolid(dc, RECT{0, client.bottom - band, client.right, client.bottom},
                    dx::kBandColour);
      dx::DrawFrame(dc, client, kFrameColour);
    }
    dx::DrawLabel(dc, L"Tesselo", m_display.ScaledRect(11, 0, 100, 30), m_display.NormalFont(),
                  dx::kTextColour, kLeftLine);
    dx::DrawLabel(dc, L"（快捷开关：Ctrl+Tab）", m_display.ScaledRect(63, 0, 210, 30),
                  m_display.NormalFont(), kHintColour, kLeftLine);
    // A one-pixel divider between the request-blocks button and the close button.
    dx::FillSolid(dc, m_display.ScaledRect(702, 9, 703, 21), kBoxColour);
    // In search mode, the search view's box and messages replace the normal search opener and the
    // empty-state drawing.
    if (m_mode == kSearchMode) {
      PaintSearchView(dc);
    } else {
      // The box that opens the search view.
      dx::DrawBox(dc, m_display.ScaledRect(13, 42, 106, 65), kBoxColour, dx::kWhite, 3);
      dx::DrawSkinCell(dc, m_display, dx::kCellMagnifier, false, m_display.Scaled(19),
                       m_display.Scaled(46), m_display.Scaled(14), m_display.Scaled(14));
      dx::DrawLabel(dc, L"搜索图块", m_display.ScaledRect(38, 42, 106, 65), m_display.NormalFont(),
                    kQuietColour, kLeftLine);
      // The empty state is drawn only when a sidebar button is selected and its view shows no
      // blocks.
      if (m_shownCount == 0 && m_selectedButton != nullptr) PaintEmptyState(dc);
      if (RecentlyUsedSelected()) {
        dx::DrawLabel(dc, L"最近使用", m_display.ScaledRect(125, 41, 300, 65), m_display.BoldFont(),
                      dx::kTextColour, kLeftLine);
      }
    }
    // The status line is painted in both modes.
    PaintStatus(dc);
  }
  ::EndPaint(Handle(), &paint);
  return true;
}

void CTesselDlg::PaintEmptyState(HDC dc) const {
  if (RecentlyUsedSelected()) {
    dx::DrawSkinCell(dc, m_display, dx::kCellEmptyFolderPicture, false, m_display.Scaled(371),
                     m_display.Scaled(160), m_display.Scaled(100), m_display.Scaled(70));
    dx::DrawLabel(dc, L"最近使用为空", m_display.ScaledRect(113, 240, 730, 264),
                  m_display.NormalFont(), kQuietColour, kCentredLine);
    return;
  }
  // Beside the add button of an empty favourites folder, or the download button.
  const bool favourites = FavouritesSelected();
  // For favourites the text sits beside the add button (277-297); for a library it sits beside the
  // download button (245-264). The picture is 96 logical pixels higher, at 181 or 149.
  const int top = favourites ? 277 : 245;
  const int bottom = favourites ? 297 : 264;
  dx::DrawSkinCell(dc, m_display, dx::kCellEmptyFolderPicture, false, m_display.Scaled(333),
                   m_display.Scaled(top - 96), m_display.Scaled(100), m_display.Scaled(70));
  dx::DrawLabel(dc, favourites ? L"收藏为空，点击" : L"暂无图块，点击",
                m_display.ScaledRect(200, top, favourites ? 388 : 390, bottom),
                m_display.NormalFont(), kQuietColour, kRightLine);
}

void CTesselDlg::PaintSearchView(HDC dc) const {
  // The box border takes the accent colour while the edit has focus. The EN_SETFOCUS and
  // EN_KILLFOCUS repaint in OnCommand keeps it current.
  const bool focused = ::GetFocus() == m_searchBox;
  dx::DrawBox(dc, m_display.ScaledRect(12, 40, 666, 64), focused ? dx::kAccentBlue : kBoxColour,
              dx::kWhite);
  dx::DrawSkinCell(dc, m_display, dx::kCellMagnifier, false, m_display.Scaled(19),
                   m_display.Scaled(46), m_display.Scaled(14), m_display.Scaled(14));
  const bool onlineTab = m_onlineTab.IsSelected();
  const wchar_t* message = nullptr;
  if (onlineTab) {
    // m_searchState values 1 and 2 each pick their own message, and any other value falls to the
    // third.
    message = m_searchState == 1   ? L"图块加载中，请稍候"
              : m_searchState == 2 ? L"网络中断，请检查后重试"
                                   : L"未找到匹配的在线图块";
  } else if (m_localResults.empty()) {
    // With no local results, one text is shown before the first search and another after it, as
    // m_noSearchYet tells.
    message = m_noSearchYet ? L"搜索图块" : L"未找到匹配的图块";
  }
  // No message is drawn when local results exist, since the grid shows them.
  if (message == nullptr) return;
  dx::DrawSkinCell(dc, m_display, dx::kCellSearchStatusPicture, false, m_display.Scaled(334),
                   m_display.Scaled(169), m_display.Scaled(70), m_display.Scaled(70));
  dx::DrawLabel(dc, message, m_display.ScaledRect(260, 250, 475, 262), m_display.NormalFont(),
                kQuietColour, kCentredLine);
}

void CTesselDlg::PaintStatus(HDC dc) const {
  PaintLibraryTask(dc);
  // The double-click hint uses the right of the status line only when that space is free: no
  // library task and no update notice.
  if (!LibraryTaskRunning() && !m_selectedName.empty() && !UpdateAvailable()) {
    dx::DrawLabel(dc, L"注：双击缩略图快速插入图块", m_display.ScaledRect(568, 427, 730, 447),
                  m_display.NormalFont(), dx::kAccentBlue, kLeftLine);
  }
  if (m_selectedName.empty()) return;
  const RECT label = m_display.ScaledRect(9, 424, 60, 450);
  dx::DrawLabel(dc, L"名称：", label, m_display.BoldFont(), dx::kTextColour, kLeftLine);
  SIZE size{};
  {
    // The label's measured width in the bold font sets where the name begins, so the name follows
    // the label directly.
    base::CSelection font(dc, m_display.BoldFont());
    ::GetTextExtentPoint32W(dc, L"名称：", 3, &size);
  }
  // The name is cut with an ellipsis at logical 540, short of the task area on the right.
  RECT name = m_display.ScaledRect(9, 424, 540, 450);
  name.left += size.cx;
  dx::DrawLabel(dc, base::ToWide(m_selectedName), name, m_display.NormalFont(), dx::kTextColour,
                kLeftLine | DT_END_ELLIPSIS);
}

// --- Messages ----------------------------------------------------------------------------

bool CTesselDlg::PreTranslateMessage(MSG* message) {
  // Mouse messages are relayed so the tooltip window can tell when the pointer rests on a tool.
  if (m_toolTips != nullptr && message->message >= WM_MOUSEFIRST &&
      message->message <= WM_MOUSELAST) {
    ::SendMessageW(m_toolTips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message));
  }
  if (message->message != WM_KEYDOWN) return false;
  // The high bit of GetKeyState is set while the key is down.
  const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  switch (message->wParam) {
    case VK_F5:
      // Ctrl+F5 leaves search mode first, then reloads the tree from disk.
      if (!control) return false;
      if (m_mode == kSearchMode) SetMode(kNormalMode);
      FullLoad();
      return true;
    // Enter in the search box acts as the search button. Enter elsewhere, like Escape, is
    // swallowed, so neither reaches the dialog's default key handling.
    case VK_RETURN:
      if (message->hwnd == m_searchBox) OnCommand(kSearchId, BN_CLICKED, nullptr);
      return true;
    case VK_ESCAPE:
      return true;
    // Ctrl+Tab hides the window, the shortcut named in the title band's hint.
    case VK_TAB:
      if (!control) return false;
      Show(SW_HIDE);
      return true;
    default:
      return false;
  }
}

bool CTesselDlg::OnLButtonDown(UINT, POINT point) {
  // A press in the top 30 logical pixels drags the window, because posting a caption hit lets the
  // system move it.
  if (point.y < m_display.Scaled(30)) {
    ::ReleaseCapture();
    Post(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    return true;
  }
  if (m_mode == kSearchMode) return false;
  const RECT searchBox = m_display.ScaledRect(13, 42, 106, 65);
  if (::PtInRect(&searchBox, point)) {
    SetMode(kSearchMode);
    return true;
  }
  // The picture above the download button downloads too.
  const RECT downloadPicture = m_display.ScaledRect(333, 169, 403, 259);
  // Only while the download button is shown, which happens for an empty library view.
  if (m_downloadButton.IsVisible() && ::PtInRect(&downloadPicture, point)) {
    OnLibraryCommand(false);
    return true;
  }
  return false;
}

void CTesselDlg::OnCommand(UINT id, UINT notifyCode, HWND) {
  if (id == kCloseId) {
    HideWindow();
  } else if (id >= 2000 && id <= 2050) {
    OnSidebarCommand(id);
  } else if (id >= 2080 && id <= 2099) {
    OnCategoryCommand(id);
  } else if ((id >= 2100 && id <= 2110) || id == kEmptyFolderAddId) {
    OnFavouritesTool(id);
  } else if (id == kDownloadId || id == kUpdateId) {
    OnLibraryCommand(id == kUpdateId);
  } else if (id == kRequestBlocksId) {
    AskHost(gallery::kRequestBlocksForm);
  } else if (id == kSearchClearId) {
    ::SetWindowTextW(m_searchBox, L"");
  } else if (id == kBackId) {
    SetMode(kNormalMode);
  } else if (id == kSearchBoxId) {
    if (notifyCode == EN_SETFOCUS || notifyCode == EN_KILLFOCUS) {
      // Repaints the search box frame so its border follows focus.
      if (m_mode == kSearchMode) Repaint(11, 39, 669, 65);
    } else if (notifyCode == EN_CHANGE) {
      ShowControl(m_searchClearButton.Handle(), ::GetWindowTextLengthW(m_searchBox) > 0);
    }
  }
  // The library selector (2002) and the searches (2201, 2203-2205) are handled with the
  // features they start.
}

void CTesselDlg::HideWindow() {
  Show(SW_HIDE);
  // Recently used is saved on hide only when a host window was given; OnClose always saves it.
  if (m_hHostWnd != nullptr) SaveRecentlyUsed();
}

void CTesselDlg::OnClose() {
  SaveRecentlyUsed();
  EndDialog(IDCANCEL);
}

bool CTesselDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case gallery::WM_GALLERY_ACTION:
      OnGalleryAction(wParam, lParam);
      *result = 0;
      return true;
    case gallery::WM_HOST_COMMAND:
      OnHostCommand(wParam, lParam);
      *result = 0;
      return true;
    case gallery::WM_DOWNLOAD_PROGRESS:
      OnDownloadProgress(wParam, lParam);
      *result = 0;
      return true;
    case gallery::WM_GALLERY_STATE_QUERY:
      // wParam carries the window that receives the report, and the message result is 1.
      ReportState(reinterpret_cast<HWND>(wParam));
      *result = 1;
      return true;
    case WM_QUERYDRAGICON:
      *result = reinterpret_cast<LRESULT>(m_icon);
      return true;
    // The search edit gets dark text on white. The returned stock brush fills its background and
    // needs no freeing.
    case WM_CTLCOLOREDIT:
      ::SetTextColor(reinterpret_cast<HDC>(wParam), dx::kTextColour);
      ::SetBkColor(reinterpret_cast<HDC>(wParam), dx::kWhite);
      *result = reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
      return true;
    default:
      return false;
  }
}

// --- Tree events -------------------------------------------------------------------------

void CTesselDlg::OnTreeLoaded() {
  // Every node below the root was replaced: nothing shown may point at the old ones.
  m_shownItems.clear();
  m_localResults.clear();
  // The sidebar is rebuilt from the new tree after this handler returns.
  Post(gallery::WM_GALLERY_ACTION, gallery::kActionRebuildSidebar);
}

void CTesselDlg::SetNewFolderEnabled(bool enabled) {
  m_newFolderEnabled = enabled;
  // The flag is kept even when the button has no window yet.
  if (m_newFolderTool.Handle() != nullptr) m_newFolderTool.Enable(enabled);
}

void CTesselDlg::OnFavouritesReloaded() {
  // Any current path containing the favourites name drops the shown list, since those nodes were
  // replaced.
  if (m_currentPath.find(gallery::kFavouritesName) != std::u16string::npos) m_shownItems.clear();
  m_forceReselect = true;
  // Forcing the click rebuilds the favourites view even when favourites is already selected.
  ClickSidebarButton(m_favouritesButton);
}

void CTesselDlg::OnCategoryReloaded(GalleryNode* category) {
  if (m_currentPath == category->path) m_shownItems.clear();
  // Local search results may come from any category: none may point at a replaced block.
  m_localResults.clear();
  // Nothing more happens unless the reloaded category is the selected one.
  if (m_selectedCategory < 0 || m_categoryPaths[size_t(m_selectedCategory)] != category->path) {
    return;
  }
  // In search mode with the category button hidden, the reselect is skipped. Leaving search
  // rebuilds the sidebar anyway.
  if (m_categoryButtons[size_t(m_selectedCategory)]->IsVisible() || m_mode != kSearchMode) {
    m_forceReselect = true;
    ClickCategoryButton(size_t(m_selectedCategory));
  }
}

void CTesselDlg::OnLibraryReloaded(GalleryNode* library) {
  // rfind at position 0 is a prefix test, for example "...\Lib\Cat" under "...\Lib". The added
  // backslash keeps "...\Lib2" from matching "...\Lib".
  if (m_currentPath.rfind(library->path + u"\\", 0) == 0) m_shownItems.clear();
  m_localResults.clear();  // a downloaded or updated library replaces its blocks
  // Only the library named on the selected sidebar button is reselected.
  if (m_selectedButton == nullptr || m_selectedButton->GetText() != base::ToWide(library->name)) {
    return;
  }
  if (m_selectedButton->IsVisible() || m_mode != kSearchMode) {
    m_forceReselect = true;
    ClickSidebarButton(*m_selectedButton);
  }
}

// --- Sidebar and categories --------------------------------------------------------------

dx::CSkinButton* CTesselDlg::SidebarButtonForId(UINT id) {
  if (id == kRecentId) return &m_recentButton;
  if (id == kFavouritesId) return &m_favouritesButton;
  // Ids past the last library button return null, as does 2002.
  if (id >= kFirstLibraryId && id < kFirstLibraryId + m_libraryButtons.size()) {
    return m_libraryButtons[id - kFirstLibraryId].get();
  }
  return nullptr;
}

dx::CSkinButton* CTesselDlg::SidebarButtonNamed(const std::u16string& name) {
  if (name == gallery::kFavouritesName) return &m_favouritesButton;
  if (name == u"最近使用") return &m_recentButton;
  for (auto& button : m_libraryButtons) {
    // Hidden library buttons may keep older text, so only visible ones count.
    if (button->IsVisible() && button->GetText() == base::ToWide(name)) return button.get();
  }
  return nullptr;
}

void CTesselDlg::OnSidebarCommand(UINT id) {
  const DWORD now = ::GetTickCount();
  // Unless a path is pending, a click within 350 ms of the last is dropped; 0 means no click yet.
  // Unsigned subtraction stays right across the tick counter's wrap.
  if (m_pendingPath.empty() && m_lastSidebarClick != 0 && now - m_lastSidebarClick < kDebounceMs) {
    return;
  }
  m_lastSidebarClick = now;
  if (dx::CSkinButton* button = SidebarButtonForId(id)) ClickSidebarButton(*button);
}

void CTesselDlg::ClickSidebarButton(dx::CSkinButton& button) {
  // Clicking the selected button again does nothing unless a reload or a launch path set
  // m_forceReselect.
  if (&button == m_selectedButton && !m_forceReselect) return;
  // Clears the status name before the new view fills in.
  Post(gallery::WM_GALLERY_ACTION, gallery::kActionSelectionChanged, -1);
  m_shownItems.clear();
  m_forceReselect = false;
  // Read before m_selectedButton changes, so it tells whether favourites was the previous
  // selection.
  const bool wasFavourites = FavouritesSelected();
  if (m_selectedButton != nullptr) m_selectedButton->SetSelected(false);
  if (wasFavourites && &button != &m_favouritesButton) ShowFavouritesTools(false);
  button.SetSelected(true);
  m_selectedButton = &button;
  if (&button == &m_favouritesButton) {
    ShowFavouritesTools(true);
    Post(gallery::WM_GALLERY_ACTION, gallery::kActionDeleteToolState, -1);
  }
  HideCategoryButtons();
  // Library views choose a category below; recently used has none.
  m_selectedCategory = -1;
  // Recently used and favourites count as own lists, which send indicator argument 1.
  const bool ownList = &button == &m_recentButton || &button == &m_favouritesButton;
  GalleryNode* root = Root();
  if (root != nullptr) {
    m_currentPath.clear();
    m_shownCount = 0;
    ShowControl(m_emptyFolderAddButton.Handle(), false);
    ShowControl(m_downloadButton.Handle(), false);
    if (&button == &m_recentButton) {
      // Recently used shows the root's own files across the full grid, and the grid is shown only
      // when there are any.
      m_currentPath = root->path;
      const gallery::LogicalRect area = gallery::FullGridRect();
      PlaceGrid(area.left, area.top, area.right, area.bottom);
      ShowBlocksOf(root->files);
      ShowGrid(!root->files.empty());
    } else {
      // Library and favourites folders lie directly under the root, named by the button text.
      const std::u16string path = root->path + u"\\" + base::ToU16(button.GetText());
      GalleryNode* node = gallery::FindNodeByPath(root, path);
      // A missing folder, a block, or a folder without categories shows the favourites add button
      // or the library download button in place of the grid.
      if (!base::FolderExists(path) || node == nullptr || node->IsBlock() || node->dirs.empty()) {
        ShowControl(
            FavouritesSelected() ? m_emptyFolderAddButton.Handle() : m_downloadButton.Handle(),
            true);
        ShowGrid(false);
      } else {
        FillCategoryButtons(*node);
        // Defaults to the first category. A pending launch path picks its matching category, and
        // the last match wins.
        size_t chosen = 0;
        for (size_t i = 0; i < node->dirs.size() && i < m_categoryButtons.size(); ++i) {
          if (m_categoryPaths[i] == m_pendingPath) chosen = i;
        }
        const gallery::LogicalRect area =
            gallery::GridRect(node->dirs.size(), FavouritesSelected());
        PlaceGrid(area.left, area.top, area.right, area.bottom);
        // Forced so that ClickCategoryButton always refills the grid.
        m_forceReselect = true;
        ClickCategoryButton(chosen);
      }
    }
  }
  // Posted once the view is set up, with argument 1 for recently used or favourites and 0 for a
  // library.
  Post(gallery::WM_GALLERY_ACTION, gallery::kActionUpdateIndicator, ownList ? 1 : 0);
  // The pending path is used up whether or not it matched a category.
  m_pendingPath.clear();
  Invalidate();
}

void CTesselDlg::FillCategoryButtons(const GalleryNode& parent) {
  for (size_t i = 0; i < m_categoryButtons.size(); ++i) {
    dx::CSubclassButton& button = *m_categoryButtons[i];
    // Unused buttons lose their path, which ClickCategoryButton treats as not clickable.
    if (i >= parent.dirs.size()) {
      m_categoryPaths[i].clear();
      ShowControl(button.Handle(), false);
      continue;
    }
    const GalleryNode& category = *parent.dirs[i];
    m_categoryPaths[i] = category.path;
    button.SetText(base::ToWide(category.name));
    button.SetSelected(false);
    SetToolTip(button.Handle(), CategoryToolTip(category.name));
    // Button positions differ when favourites is selected.
    const gallery::LogicalRect area = gallery::CategoryButtonRect(i, FavouritesSelected());
    PlaceControl(button.Handle(), area.left, area.top, area.right, area.bottom);
    ShowControl(button.Handle(), true);
  }
}

void CTesselDlg::OnCategoryCommand(UINT id) {
  const DWORD now = ::GetTickCount();
  // The same 350 ms debounce as the sidebar, but with no exception for a pending path.
  if (m_lastCategoryClick != 0 && now - m_lastCategoryClick < kDebounceMs) return;
  m_lastCategoryClick = now;
  // Ids 2080-2099 map to indices 0-19, so id 2085 gives 5. ClickCategoryButton rejects indices
  // past the button count.
  ClickCategoryButton(id - kFirstCategoryId);
}

void CTesselDlg::ClickCategoryButton(size_t index) {
  // An index out of range or a button with an empty path changes nothing and keeps the current
  // selection.
  if (index >= m_categoryButtons.size() || m_categoryPaths[index].empty()) return;
  if (int(index) == m_selectedCategory && !m_forceReselect) return;
  // The delete tool stays disabled until a block is selected again.
  Post(gallery::WM_GALLERY_ACTION, gallery::kActionDeleteToolState, -1);
  m_shownItems.clear();
  m_forceReselect = false;
  if (m_selectedCategory >= 0) m_categoryButtons[size_t(m_selectedCategory)]->SetSelected(false);
  m_selectedCategory = int(index);
  m_categoryButtons[index]->SetSelected(true);
  ShowControl(m_emptyFolderAddButton.Handle(), false);
  ShowControl(m_downloadButton.Handle(), false);
  GalleryNode* node = Root() ? gallery::FindNodeByPath(Root(), m_categoryPaths[index]) : nullptr;
  if (node == nullptr) return;
  m_currentPath = node->path;
  ShowBlocksOf(node->files);
  // An empty category shows the add or download button. Otherwise the first block is selected,
  // focused and scrolled into view, and index 0 is posted as the selection.
  if (node->files.empty()) {
    Post(gallery::WM_GALLERY_ACTION, gallery::kActionSelectionChanged, -1);
    ShowControl(FavouritesSelected() ? m_emptyFolderAddButton.Handle() : m_downloadButton.Handle(),
                true);
    ShowGrid(false);
  } else {
    ShowGrid(true);
    ListView_SetItemState(m_grid.Handle(), 0, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(m_grid.Handle(), 0, FALSE);
    ::SetFocus(m_grid.Handle());
    Post(gallery::WM_GALLERY_ACTION, gallery::kActionSelectionChanged, 0);
  }
  Invalidate();
}

void CTesselDlg::ShowBlocksOf(const std::vector<std::unique_ptr<GalleryNode>>& blocks) {
  // m_shownItems holds raw pointers into the tree's nodes. They stay valid only until that part of
  // the tree is reloaded, which is why every reload handler clears the list.
  m_shownItems.clear();
  std::vector<std::u16string> paths;
  for (const auto& block : blocks) {
    m_shownItems.push_back(block.get());
    paths.push_back(block->path);
  }
  // m_shownCount decides whether OnPaint draws the empty state.
  m_shownCount = m_shownItems.size();
  m_grid.SetBlockFiles(paths);
}

void CTesselDlg::RebuildSidebar() {
  GalleryNode* root = Root();
  if (root == nullptr) return;
  size_t shown = 0;
  // One button per library folder in tree order, skipping favourites. Libraries beyond the number
  // of buttons get no button.
  for (const auto& library : root->dirs) {
    if (library->name == gallery::kFavouritesName) continue;
    if (shown == m_libraryButtons.size()) break;
    dx::CSkinButton& button = *m_libraryButtons[shown++];
    button.SetText(base::ToWide(library->name));
    SetToolTip(button.Handle(), base::ToWide(library->name));
    ShowControl(button.Handle(), true);
  }
  for (size_t i = shown; i < m_libraryButtons.size(); ++i) {
    ShowControl(m_libraryButtons[i]->Handle(), false);
  }
  // The add-library button moves just below the last shown library; AddLibraryTop gives its
  // logical top for that count.
  RECT area;
  ::GetWindowRect(m_addLibraryButton.Handle(), &area);
  ::SetWindowPos(m_addLibraryButton.Handle(), nullptr, m_display.Scaled(1),
                 m_display.Scaled(gallery::AddLibraryTop(shown)), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowControl(m_addLibraryButton.Handle(), true);
  ShowFavouritesTools(FavouritesSelected());

  // The previous view is restored when it was a folder at least two levels below the root.
  // Anything else, including an empty path, falls back to recently used.
  GalleryNode* current =
      m_currentPath.empty() ? nullptr : gallery::FindNodeByPath(root, m_currentPath);
  if (current == nullptr || current == root || current->IsBlock() || current->parent == nullptr ||
      current->parent == root) {
    m_forceReselect = true;
    ClickSidebarButton(m_recentButton);
  } else {
    FillCategoryButtons(*current->parent);
    const gallery::LogicalRect grid =
        gallery::GridRect(current->parent->dirs.size(), FavouritesSelected());
    PlaceGrid(grid.left, grid.top, grid.right, grid.bottom);
    // If no button matches, for example when there are more categories than buttons, the buttons
    // are filled but no category is selected.
    for (size_t i = 0; i < m_categoryButtons.size(); ++i) {
      if (m_categoryPaths[i] == m_currentPath) {
        m_forceReselect = true;
        ClickCategoryButton(i);
        break;
      }
    }
  }
  // m_bReady lets the launch timers act. It is set at the end of every rebuild and is never
  // cleared.
  m_bReady = true;
}

void CTesselDlg::OnSelectionChanged(LPARAM index) {
  // Indices refer to the local results in search mode and to the shown blocks otherwise. -1 or an
  // index past the end gives an empty name.
  const std::vector<GalleryNode*>& items = m_mode == kSearchMode ? m_localResults : m_shownItems;
  const bool valid = index >= 0 && size_t(index) < items.size() && items[size_t(index)];
  m_selectedName = valid ? items[size_t(index)]->name : std::u16string();
  if (FavouritesSelected()) {
    // In favourites a valid selection enables delete with argument 0, and no selection disables it
    // with -1.
    Post(gallery::WM_GALLERY_ACTION, gallery::kActionDeleteToolState, valid ? 0 : -1);
  }
  // Repaints the name area and the hint area of the status line.
  Repaint(9, 424, 540, 450);
  Repaint(568, 427, 730, 447);
}

void CTesselDlg::SetMode(int target) {
  Post(gallery::WM_GALLERY_ACTION, gallery::kActionSelectionChanged, -1);
  // Indicator argument 1 when entering search or when an own list is selected, matching
  // RefreshUpdateIndicator's ownListShown.
  Post(gallery::WM_GALLERY_ACTION, gallery::kActionUpdateIndicator,
       target == kSearchMode || RecentlyUsedSelected() || FavouritesSelected() ? 1 : 0);
  // Only a real change of mode reshapes the controls. A call with the current mode only posts the
  // two actions.
  if (target == kSearchMode && m_mode != kSearchMode) {
    const gallery::LogicalRect grid = gallery::FullGridRect();
    PlaceGrid(grid.left, grid.top, grid.right, grid.bottom);
    ShowControl(m_searchBox, true);
    ShowGrid(false);
    for (dx::CSkinButton* button : {&m_searchButton, &m_backButton, &m_localTab, &m_onlineTab}) {
      ShowControl(button->Handle(), true);
    }
    m_localTab.SetSelected(true);
    m_onlineTab.SetSelected(false);
    ShowControl(m_searchOnlineButton.Handle(), false);
    ShowFavouritesTools(false);
    HideCategoryButtons();
    for (auto& button : m_libraryButtons) ShowControl(button->Handle(), false);
    for (dx::CSkinButton* button : {&m_addLibraryButton, &m_emptyFolderAddButton, &m_downloadButton,
                                    &m_recentButton, &m_favouritesButton}) {
      ShowControl(button->Handle(), false);
    }
    // Marks that no search has run yet, so the local empty view shows its first message.
    m_noSearchYet = true;
    m_localResults.clear();
    m_mode = target;
    Invalidate();
    ::SetFocus(m_searchBox);
  } else if (target != kSearchMode && m_mode == kSearchMode) {
    ShowControl(m_searchBox, false);
    ShowGrid(false);
    for (dx::CSkinButton* button : m_searchButtons) ShowControl(button->Handle(), false);
    if (FavouritesSelected()) ShowFavouritesTools(true);
    Invalidate();
    ::SetWindowTextW(m_searchBox, L"");
    ShowControl(m_recentButton.Handle(), true);
    ShowControl(m_favouritesButton.Handle(), true);
    // Leaving search rebuilds the sidebar from the tree, which also restores the last category or
    // recently used.
    Post(gallery::WM_GALLERY_ACTION, gallery::kActionRebuildSidebar);
    ShowControl(m_emptyFolderAddButton.Handle(), false);
    ShowControl(m_downloadButton.Handle(), false);
    m_noSearchYet = false;
  }
  m_mode = target;
}

void CTesselDlg::OpenFolderPath() {
  GalleryNode* root = Root();
  if (root == nullptr || m_pendingPath.empty()) return;
  // The launch path is relative to the tree's root path and is appended to it as it stands.
  const std::u16string path = m_tree->RootPath() + m_pendingPath;
  GalleryNode* node = gallery::FindNodeByPath(root, path);
  // Not there (yet): the relative path stays for a later try.
  if (node == nullptr) return;
  // From here on the pending path is absolute, so it can match m_categoryPaths in
  // ClickSidebarButton.
  m_pendingPath = path;
  if (m_mode == kSearchMode) SetMode(kNormalMode);
  dx::CSkinButton* button = nullptr;
  // A library folder opens its first category. A category opens its library and is chosen through
  // m_pendingPath. Deeper paths find no button.
  if (node->parent == root) {
    button = SidebarButtonNamed(node->name);
  } else if (node->parent != nullptr && node->parent->parent == root) {
    button = SidebarButtonNamed(node->parent->name);
  }
  if (button == nullptr) {
    // With no sidebar button for it, the path is dropped.
    m_pendingPath.clear();
    return;
  }
  // The library may be the selected one already: its category must still be chosen.
  m_forceReselect = true;
  ClickSidebarButton(*button);
}

void CTesselDlg::OpenFavourites() {
  if (m_tree && Root()) m_tree->ReloadGalleryPath(gallery::kFavouritesName);
}

void CTesselDlg::OnGalleryAction(WPARAM action, LPARAM argument) {
  switch (action) {
    case gallery::kActionRebuildSidebar:
      RebuildSidebar();
      break;
    case gallery::kActionSelectionChanged:
      OnSelectionChanged(argument);
      break;
    case gallery::kActionRenameFolder:
      // Renaming and label double-clicks act on favourites only outside search mode; everywhere
      // else a double-click inserts the block.
      if (FavouritesSelected() && m_mode != kSearchMode) RenameFavouritesFolder(argument);
      break;
    case gallery::kActionInsertBlock:
      InsertBlock(int(argument));
      break;
    case gallery::kActionLabelDoubleClicked:
      if (FavouritesSelected() && m_mode != kSearchMode) {
        RenameFavouriteBlock(int(argument));
      } else {
        InsertBlock(int(argument));
      }
      break;
    case gallery::kActionDeleteToolState:
      m_deleteBlockTool.Enable(argument >= 0);
      break;
    case gallery::kActionApplyShowList:
      ApplyShowList();
      break;
    case gallery::kActionUpdateIndicator:
      RefreshUpdateIndicator(argument);
      break;
    case gallery::kActionOpenPendingPath:
      if (!m_pendingPath.empty()) OpenFolderPath();
      break;
    default:
      // 9-15 belong to the searches.
      break;
  }
}

// --- Timers ------------------------------------------------------------------------------

void CTesselDlg::OnTimer(UINT_PTR id) {
  if (id == kStartCategoryTimer || id == kStartSearchTimer) {
    OnStartTimer(id);
  } else if (id == kStatusTimerId && m_downloads) {
    m_downloads->OnStatusTimer();
  }
}

void CTesselDlg::OnStartTimer(UINT_PTR id) {
  // Each timer fires once. It is stopped first and restarted only while the sidebar is not ready.
  StopTimer(id);
  const bool category = id == kStartCategoryTimer;
  int& tries = category ? m_startCategoryTries : m_startSearchTries;
  // The category timer allows up to 5 retries and the search timer 4, 300 ms apart. After that the
  // launch value is never applied.
  if (tries >= (category ? 5 : 4)) return;
  if (!m_bReady) {
    ++tries;
    StartTimer(id, 300);
    return;
  }
  if (category && !m_strClass.empty()) {
    // Moved into m_pendingPath and cleared, so the launch category is opened at most once.
    m_pendingPath = std::move(m_strClass);
    m_strClass.clear();
    OpenFolderPath();
  } else if (!category && !m_strSearch.empty()) {
    SetMode(kSearchMode);
    ::SetWindowTextW(m_searchBox, base::AsWide(m_strSearch));
  }
  // 6 is above both limits, so any later firing returns at once.
  tries = 6;
}

// --- Diagnostics for the end-to-end tests -------------------------------------------------

void CTesselDlg::ReportState(HWND receiver) const {
  // The receiver comes from wParam, so it is checked before anything is built.
  if (receiver == nullptr || !::IsWindow(receiver)) return;
  std::wstring state;
  auto line = [&state](const wchar_t* key, const std::wstring& value) {
    state += key;
    state += L"=" + value + L"\n";
  };
  line(L"hwnd", std::to_wstring(reinterpret_cast<intptr_t>(m_hHostWnd)));
  line(L"class", base::ToWide(m_strClass));
  line(L"search", base::ToWide(m_strSearch));
  line(L"oper", base::ToWide(m_strOper));
  line(L"ready", std::to_wstring(m_bReady ? 1 : 0));
  line(L"catalogueRefresh", std::to_wstring(m_catalogueRefreshStarted ? 1 : 0));
  line(L"dataFolder", base::ToWide(gallery::GetDataFolder()));
  // The scale is reported as a rounded percentage: 1.25 gives 125.5, which truncates to 125.
  line(L"scale", std::to_wstring(static_cast<int>(m_display.Scale() * 100.0f + 0.5f)));
  line(L"skin", base::ToWide(m_display.SkinSuffix()));
  line(L"visible", std::to_wstring(IsVisible() ? 1 : 0));
  line(L"mode", std::to_wstring(m_mode));
  line(L"current", base::ToWide(m_currentPath));
  line(L"selected", m_selectedButton ? m_selectedButton->GetText() : L"");
  line(L"selectedName", base::ToWide(m_selectedName));
  line(L"userId", std::to_wstring(m_nUserId));
  std::wstring shown;
  for (const GalleryNode* node : m_shownItems)
    shown += (shown.empty() ? L"" : L"|") + base::ToWide(node->name);
  line(L"shown", shown);
  std::wstring sidebar;
  for (const auto& button : m_libraryButtons) {
    if (button->IsVisible()) sidebar += (sidebar.empty() ? L"" : L"|") + button->GetText();
  }
  line(L"libraryButtons", sidebar);
  std::wstring categories;
  for (const auto& button : m_categoryButtons) {
    if (button->IsVisible()) categories += (categories.empty() ? L"" : L"|") + button->GetText();
  }
  line(L"categoryButtons", categories);
  // The grid's top in client coordinates: the two corners of its screen rectangle are mapped into
  // this window.
  RECT grid;
  ::GetWindowRect(m_grid.Handle(), &grid);
  ::MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&grid), 2);
  line(L"grid", m_grid.IsVisible() ? std::to_wstring(grid.top) : L"hidden");
  line(L"download", std::to_wstring(m_downloadButton.IsVisible() ? 1 : 0));
  if (m_downloads) {
    std::wstring catalogue;
    for (const gallery::CatalogueEntry& entry : m_downloads->Catalogue()) {
      catalogue += (catalogue.empty() ? L"" : L"|") + base::ToWide(entry.name + u":" + entry.ver);
    }
    line(L"catalogue", catalogue);
    line(L"libraryTask", std::to_wstring(int(m_downloads->State())));
    line(L"taskRunning", std::to_wstring(m_downloads->TaskRunning() ? 1 : 0));
    line(L"taskLine", m_downloads->TaskRunning()
                          ? base::ToWide(gallery::LibraryTaskText(m_downloads->State(),
                                                                  m_downloads->IsDownload()))
                          : L"");
    line(L"updateButton", std::to_wstring(m_updateButton.IsVisible() ? 1 : 0));
    line(L"updateNotice",
         UpdateAvailable() && m_selectedButton != nullptr
             ? base::ToWide(gallery::UpdateNoticeText(base::ToU16(m_selectedButton->GetText())))
             : L"");
  }
  std::wstring trace;
  for (int percent : m_progressTrace) {
    trace += (trace.empty() ? L"" : L",") + std::to_wstring(percent);
  }
  line(L"progressTrace", trace);
  line(L"progressShown", std::to_wstring(m_progress.IsVisible() ? 1 : 0));
  line(L"message", base::ToWide(m_lastMessage));
  line(L"emptyFolderAdd", std::to_wstring(m_emptyFolderAddButton.IsVisible() ? 1 : 0));
  line(L"favouritesTools", std::to_wstring(m_addBlockTool.IsVisible() ? 1 : 0));
  line(L"newFolderEnabled", std::to_wstring(::IsWindowEnabled(m_newFolderTool.Handle()) ? 1 : 0));
  line(L"deleteEnabled", std::to_wstring(::IsWindowEnabled(m_deleteBlockTool.Handle()) ? 1 : 0));
  line(L"searchText", [this] {
    // The buffer holds the length plus one for the terminator, then is trimmed to the count
    // GetWindowTextW copied.
    std::wstring text(size_t(::GetWindowTextLengthW(m_searchBox)) + 1, L'\0');
    text.resize(size_t(::GetWindowTextW(m_searchBox, text.data(), int(text.size()))));
    return text;
  }());
  if (GalleryNode* root = Root()) {
    line(L"libraries", JoinNames(root->dirs));
    line(L"recent", JoinNames(root->files));
    // Each favourites folder also gets its own "blocks:" line listing its blocks.
    if (GalleryNode* favourites = m_tree->Favourites()) {
      line(L"favourites", JoinNames(favourites->dirs));
      for (const auto& folder : favourites->dirs) {
        line((L"blocks:" + base::ToWide(folder->name)).c_str(), JoinNames(folder->files));
      }
    }
    // Each library gets a "categories:" line; favourites is skipped because its folders are listed
    // above.
    for (const auto& library : root->dirs) {
      if (library->name == gallery::kFavouritesName) continue;
      line((L"categories:" + base::ToWide(library->name)).c_str(), JoinNames(library->dirs));
    }
  }
  // The byte count includes the terminating null, so 10 characters give 22 bytes. SendMessageW
  // returns only after the receiver has handled the copy.
  COPYDATASTRUCT data = {gallery::kStateReport,
                         static_cast<DWORD>((state.size() + 1) * sizeof(wchar_t)),
                         const_cast<wchar_t*>(state.c_str())};
  ::SendMessageW(receiver, WM_COPYDATA, reinterpret_cast<WPARAM>(Handle()),
                 reinterpret_cast<LPARAM>(&data));
}
