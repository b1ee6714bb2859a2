#include "search_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <iterator>
#include <vector>
#include <utility>

#include "resource.h"
#include "window_interface.h"

namespace {

constexpr UINT_PTR kSaveTimer = 1001;
constexpr UINT kSaveTimerPeriodMs = 6000;
constexpr int kSaveTimerTicks = 31;  // about three minutes hidden
constexpr wchar_t kDefaultExtensions[] = L"dwg dxf dwf";

struct CTypeGroup {
  const wchar_t* entry;
  const wchar_t* extensions;
};

constexpr CTypeGroup kTypeGroups[] = {
    {L" CAD图纸 (dwg dxf dwf)", kDefaultExtensions},
    {L" 文档 (doc xls ppt pdf rar...)", L"doc docx xls xlsx ppt pptx pdf zip rar"},
    {L" 音乐视频 (mp3 avi wmv mpg...)",
     L"mp3 wav mid asf mpg avi tti wma cda rm mp4 rmvb ra wmv fla mpeg dat mpa vob mov flv"},
    {L" 图片 (jpg gif bmp png...)", L"jpg jpeg bmp png gif ico"},
    {L" 所有文件和文件夹 （*.*)", L""},
};

struct CResultColumn {
  const wchar_t* title;
  int width;
  int format;
};

constexpr CResultColumn kResultColumns[] = {
    {L"文件名", 200, LVCFMT_LEFT},        {L"扩展名", 60, LVCFMT_LEFT},
    {L"所在目录", 300, LVCFMT_LEFT},      {L"文件大小", 80, LVCFMT_RIGHT},
    {L"创建时间", 150, LVCFMT_CENTER},    {L"最近修改时间", 150, LVCFMT_CENTER},
};

int SystemIconIndex(const wchar_t* path, DWORD attributes) {
  SHFILEINFOW info{};
  SHGetFileInfoW(path, attributes, &info, sizeof info,
                 SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
  return info.iIcon;
}

void Place(HWND control, const CLayoutRect& rect) {
  MoveWindow(control, rect.x, rect.y, rect.width, rect.height, TRUE);
}

}  // namespace

bool CDrawfindDlg::Create(HINSTANCE instance, drawfind::CDatabaseStore* store) {
  store_ = store;
  window_ = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_DRAWFIND_DIALOG), nullptr, DialogProc,
                               reinterpret_cast<LPARAM>(this));
  if (!window_) return false;
  RECT frame;
  GetWindowRect(window_, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  for (auto [which, size] : {std::pair{ICON_SMALL, 16}, std::pair{ICON_BIG, 32}}) {
    HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(IDI_DRAWFIND), IMAGE_ICON, size, size, 0);
    SendMessageW(window_, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
  }
  return true;
}

INT_PTR CALLBACK CDrawfindDlg::DialogProc(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    reinterpret_cast<CDrawfindDlg*>(lParam)->window_ = window;
  }
  auto* self = reinterpret_cast<CDrawfindDlg*>(GetWindowLongPtrW(window, DWLP_USER));
  return self ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

void CDrawfindDlg::SetResult(LRESULT result) { SetWindowLongPtrW(window_, DWLP_MSGRESULT, result); }

INT_PTR CDrawfindDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_SIZE:
      Layout();
      return TRUE;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {800, 600};
      return TRUE;
    }
    case WM_CLOSE:
      Hide();
      return TRUE;
    case WM_DESTROY:
      Hide();
      PostQuitMessage(0);
      return TRUE;
    case WM_COPYDATA:
      if (reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData != kShowCopyDataTag) return FALSE;
      ShowAgain();
      SetResult(kShowCopyDataTag);
      return TRUE;
    case kShowWindowMessage:
      ShowAgain();
      return TRUE;
    case kAddVolumeRowMessage:
      directoryPanel_.AddVolumeRow(reinterpret_cast<const wchar_t*>(lParam),
                                   static_cast<uint32_t>(wParam));
      return TRUE;
    case kStartUpFinishedMessage:
      OnStartUpFinished(wParam != 0);
      return TRUE;
    case kJournalSearchMessage:
      Search(true);
      return TRUE;
    case kJournalRedrawMessage:
      resultList_.Invalidate();
      SendDlgItemMessageW(window_, IDC_RESULT_LIST, LVM_REDRAWITEMS, wParam, lParam);
      return TRUE;
    case WM_TIMER:
      if (wParam == kSaveTimer) OnSaveTimer();
      return TRUE;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      SetResult(OnNotify(*reinterpret_cast<const NMHDR*>(lParam)));
      return TRUE;
  }
  return FALSE;
}

void CDrawfindDlg::OnInitDialog() {
  statusBar_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"准备", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP,
                               0, 0, 0, 0, window_, reinterpret_cast<HMENU>(IDC_STATUS_BAR),
                               GetModuleHandleW(nullptr), nullptr);
  wchar_t systemFolder[MAX_PATH] = L"C:\\";
  GetSystemDirectoryW(systemFolder, MAX_PATH);
  const wchar_t systemRoot[] = {systemFolder[0], L':', L'\\', 0};
  driveIcon_ = SystemIconIndex(systemRoot, FILE_ATTRIBUTE_DIRECTORY);
  folderIcon_ = SystemIconIndex(L"folder", FILE_ATTRIBUTE_DIRECTORY);
  SetUpResultList();
  directoryPanel_.Create(window_, driveIcon_, folderIcon_);
  filterPanel_.Create(window_);

  HWND typeGroup = GetDlgItem(window_, IDC_TYPE_GROUP);
  for (const CTypeGroup& group : kTypeGroups) {
    SendMessageW(typeGroup, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group.entry));
  }
  SendMessageW(typeGroup, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageW(window_, IDC_NAME_BOX, EM_LIMITTEXT, 1024, 0);
  SendDlgItemMessageW(window_, IDC_EXTENSION_BOX, EM_LIMITTEXT, 512, 0);
  SetDlgItemTextW(window_, IDC_EXTENSION_BOX, kDefaultExtensions);

  // The menu bar goes; the menu itself stays and keeps the options' state.
  menu_ = GetMenu(window_);
  SetMenu(window_, nullptr);
  Layout();
  StartDatabase();
}

CDrawfindDlg::~CDrawfindDlg() {
  if (startUpThread_.joinable()) startUpThread_.join();
}

void CDrawfindDlg::StartDatabase() {
  interface_ = std::make_unique<CWindowInterface>(window_, statusBar_);
  database_ = std::make_unique<drawfind::CDatabase>(interface_.get());
  searchView_ = std::make_unique<CWindowSearchView>(window_, statusBar_,
                                                    GetDlgItem(window_, IDC_RESULT_LIST),
                                                    GetDlgItem(window_, IDC_NAME_BOX));
  search_ = std::make_unique<drawfind::CSearch>(database_.get(), searchView_.get());
  resultList_.Attach(window_, database_.get(), search_.get(), driveIcon_, folderIcon_);
  journalView_ = std::make_unique<CWindowJournalView>(window_, search_.get());
  monitor_ = std::make_unique<drawfind::CJournalMonitor>(database_.get(), journalView_.get());
  expiryPrompt_ = std::make_unique<CWindowExpiryPrompt>(window_);
  startUpThread_ = std::thread([this] {
    const drawfind::StartUpSource source = drawfind::StartUpDatabase(
        *database_, drawfind::ListNtfsVolumes(), *store_, expiryPrompt_.get(), *monitor_);
    PostMessageW(window_, kStartUpFinishedMessage, source != drawfind::StartUpSource::kFailed, 0);
  });
}

void CDrawfindDlg::OnNameChanged(bool forced) {
  if (search_ && search_->resultsFiltered()) search_->LeaveFilteredState();
  Search(forced);
}

void CDrawfindDlg::ApplyResultFilter() {
  if (!search_) return;
  drawfind::FilterMessage message;
  search_->ApplyResultFilter(filterPanel_.ReadSettings(), &message);
  resultList_.Invalidate();
  InvalidateRect(GetDlgItem(window_, IDC_RESULT_LIST), nullptr, FALSE);
  if (message.text) {
    MessageBoxW(window_, reinterpret_cast<const wchar_t*>(message.text),
                reinterpret_cast<const wchar_t*>(message.title),
                MB_OK | (message.information ? MB_ICONINFORMATION : MB_ICONERROR));
  }
}

void CDrawfindDlg::OnStartUpFinished(bool usable) {
  wchar_t counts[128];
  wsprintfW(counts, L"Drawfind: database %s, %u folders, %u files\n", usable ? L"ready" : L"failed",
            static_cast<unsigned>(database_->folders().Count()),
            static_cast<unsigned>(database_->files().Count()));
  OutputDebugStringW(counts);
  Search(true);
}

void CDrawfindDlg::SetUpResultList() {
  HWND list = GetDlgItem(window_, IDC_RESULT_LIST);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_UNDERLINEHOT);
  SHFILEINFOW info{};
  auto images = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(
      L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
  ListView_SetImageList(list, images, LVSIL_SMALL);
  int index = 0;
  for (const CResultColumn& spec : kResultColumns) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = const_cast<wchar_t*>(spec.title);
    column.cx = spec.width;
    column.fmt = spec.format;
    ListView_InsertColumn(list, index++, &column);
  }
}

void CDrawfindDlg::Layout() {
  // The controls' own visibility, not the window's: the first layout runs while hidden.
  if (!(GetWindowLongW(GetDlgItem(window_, IDC_NAME_BOX), GWL_STYLE) & WS_VISIBLE)) return;
  SendMessageW(statusBar_, WM_SIZE, 0, 0);
  RECT client, status, label;
  GetClientRect(window_, &client);
  GetWindowRect(statusBar_, &status);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&status), 2);
  GetWindowRect(GetDlgItem(window_, IDC_EXTENSION_LABEL), &label);
  const CSearchLayout layout =
      ComputeSearchLayout(client.right, label.right - label.left, status.top, panel_);

  Place(GetDlgItem(window_, IDC_NAME_LABEL), layout.nameLabel);
  Place(GetDlgItem(window_, IDC_NAME_BOX), layout.nameBox);
  Place(GetDlgItem(window_, IDC_EXTENSION_LABEL), layout.extensionLabel);
  Place(GetDlgItem(window_, IDC_SEARCH_BUTTON), layout.searchButton);
  Place(GetDlgItem(window_, IDC_EXTENSION_BOX), layout.extensionBox);
  Place(GetDlgItem(window_, IDC_TYPE_GROUP), layout.typeGroup);
  Place(GetDlgItem(window_, IDC_RESULT_LIST), layout.resultList);

  directoryPanel_.Show(panel_ == CPanelState::kDirectory);
  if (panel_ == CPanelState::kDirectory) {
    const CLayoutRect& list = layout.directoryList;
    directoryPanel_.Place(list.x, list.y, list.width, list.height, layout.directoryButtonsTop);
  }
  if (panel_ == CPanelState::kFilter) filterPanel_.Place(client.right);
  filterPanel_.Show(panel_ == CPanelState::kFilter);
  InvalidateRect(window_, nullptr, TRUE);
}

void CDrawfindDlg::OnCommand(int id, int code) {
  switch (id) {
    case IDC_NAME_BOX:
      if (code == EN_CHANGE) OnNameChanged(false);
      return;
    case IDC_EXTENSION_BOX:
      if (code == EN_CHANGE) OnNameChanged(true);
      return;
    case IDC_SEARCH_BUTTON:
      if (monitor_) monitor_->Poll();
      return;
    case IDC_FILTER_BUTTON:
      ApplyResultFilter();
      return;
    case IDC_TYPE_GROUP:
      if (code == CBN_SELCHANGE) {
        const LRESULT group = SendDlgItemMessageW(window_, IDC_TYPE_GROUP, CB_GETCURSEL, 0, 0);
        if (group >= 0 && group < LRESULT(std::size(kTypeGroups))) {
          SetDlgItemTextW(window_, IDC_EXTENSION_BOX, kTypeGroups[group].extensions);
        }
      }
      return;
    case IDC_SIZE_CHECK:
    case IDC_TIME_CHECK:
    case IDC_ATTR_CHECK:
      filterPanel_.SyncEnabledGroups();
      return;
    case IDC_ADD_DIRECTORY:
    case ID_DIRECTORY_ADD:
      if (directoryPanel_.AddDirectoryByBrowsing()) Search(true);
      return;
    case IDC_DELETE_DIRECTORY:
    case ID_DIRECTORY_DELETE:
      if (directoryPanel_.DeleteSelectedRows()) Search(true);
      return;
    case IDC_DELETE_ALL_DIRECTORIES:
    case ID_DIRECTORY_DELETE_ALL:
      if (directoryPanel_.DeleteAllDirectoryRows()) Search(true);
      return;
    case IDC_CHECK_ALL_VOLUMES:
    case ID_DIRECTORY_CHECK_ALL:
      if (directoryPanel_.CheckAllVolumes()) Search(true);
      return;
    case ID_OPTION_MATCH_CASE:
    case ID_OPTION_SEARCH_FOLDERS:
    case ID_OPTION_SEARCH_FILES:
      OnOptionToggled(id);
      return;
    case ID_TOGGLE_DIRECTORY_PANEL:
      TogglePanel(CPanelState::kDirectory);
      return;
    case ID_TOGGLE_FILTER_PANEL:
      TogglePanel(CPanelState::kFilter);
      return;
  }
}

void CDrawfindDlg::OnOptionToggled(int id) {
  bool* option = id == ID_OPTION_MATCH_CASE      ? &search_->matchCase
                 : id == ID_OPTION_SEARCH_FOLDERS ? &search_->searchFolders
                                                  : &search_->searchFiles;
  const bool* other = id == ID_OPTION_SEARCH_FOLDERS ? &search_->searchFiles : &search_->searchFolders;
  if (id != ID_OPTION_MATCH_CASE && *option && !*other) {
    MessageBoxW(window_, L"文件和文件夹至少指定一个！", L"友情提醒！", MB_OK | MB_ICONINFORMATION);
    return;
  }
  *option = !*option;
  CheckMenuItem(menu_, id, MF_BYCOMMAND | (*option ? MF_CHECKED : MF_UNCHECKED));
  Search(true);
}

void CDrawfindDlg::TogglePanel(CPanelState panel) {
  panel_ = panel_ == panel ? CPanelState::kNone : panel;
  const bool directory = panel_ == CPanelState::kDirectory, filter = panel_ == CPanelState::kFilter;
  ModifyMenuW(menu_, ID_TOGGLE_DIRECTORY_PANEL, MF_BYCOMMAND | MF_STRING, ID_TOGGLE_DIRECTORY_PANEL,
              directory ? L"收起目录设置(&M)" : L"展开目录设置(&M)");
  ModifyMenuW(menu_, ID_TOGGLE_FILTER_PANEL, MF_BYCOMMAND | MF_STRING, ID_TOGGLE_FILTER_PANEL,
              filter ? L"收起过滤选项(&G)" : L"展开过滤选项(&G)");
  DrawMenuBar(window_);
  Layout();
}

LRESULT CDrawfindDlg::OnNotify(const NMHDR& header) {
  if (header.idFrom == IDC_RESULT_LIST) {
    directoryPanel_.HideEditor();
    switch (header.code) {
      case LVN_GETDISPINFOW:
        resultList_.OnGetDisplayInfo(const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)));
        return 0;
      case NM_DBLCLK: {
        const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
        resultList_.Open(click.iItem, click.iSubItem);
        return 0;
      }
      case NM_RCLICK:
        resultList_.ShowContextMenu(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
        return 0;
    }
    return 0;
  }
  if (header.idFrom == IDC_DIRECTORY_LIST) {
    switch (header.code) {
      case NM_CLICK:
        directoryPanel_.OnClick(reinterpret_cast<const NMITEMACTIVATE&>(header));
        return 0;
      case NM_RCLICK:
        directoryPanel_.ShowContextMenu();
        return 0;
      case LVN_ITEMCHANGED:
        if (directoryPanel_.OnItemChanged(reinterpret_cast<const NMLISTVIEW&>(header))) Search(true);
        return 0;
      case LVN_BEGINSCROLL:
        directoryPanel_.HideEditor();
        return 0;
    }
    return 0;
  }
  directoryPanel_.HideEditor();
  return 0;
}

void CDrawfindDlg::Hide() {
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
  SetDlgItemTextW(window_, IDC_EXTENSION_BOX, kDefaultExtensions);
  SendDlgItemMessageW(window_, IDC_TYPE_GROUP, CB_SETCURSEL, 0, 0);
  SetDlgItemTextW(window_, IDC_NAME_BOX, L"");
  saveTicks_ = 0;
  if (database_ && database_->ready && !database_->monitoringOff) {
    SetTimer(window_, kSaveTimer, kSaveTimerPeriodMs, nullptr);
  }
}

void CDrawfindDlg::ShowAgain() {
  KillTimer(window_, kSaveTimer);
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  Sleep(20);
  SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  ShowWindow(window_, SW_RESTORE);
}

void CDrawfindDlg::OnSaveTimer() {
  if (++saveTicks_ < kSaveTimerTicks) return;
  KillTimer(window_, kSaveTimer);
  saveTicks_ = 0;
  if (!database_ || !database_->ready || database_->monitoringOff || savedThisRun_) return;
  savedThisRun_ = true;
  // Folders are left out of searches while the lists are written and come
  // back afterwards, so the menu's check mark stays true.
  const bool searchedFolders = search_->searchFolders;
  search_->searchFolders = false;
  store_->Save(*database_);
  search_->searchFolders = searchedFolders;
}

void CDrawfindDlg::Search(bool forced) {
  if (!search_) return;
  std::vector<drawfind::DirectoryRow> rows;
  const CRowInfoVect& panelRows = directoryPanel_.Rows();
  for (size_t row = 0; row < panelRows.Count(); ++row) {
    rows.push_back({panelRows[row].checked, panelRows[row].recordKey, panelRows[row].includeSubfolders});
  }
  search_->SetDirectoryRows(std::move(rows), panelRows.VolumeRowCount());
  wchar_t name[1025] = {}, extensions[513] = {};
  GetDlgItemTextW(window_, IDC_NAME_BOX, name, 1025);
  GetDlgItemTextW(window_, IDC_EXTENSION_BOX, extensions, 513);
  resultList_.Invalidate();
  search_->Search(reinterpret_cast<const char16_t*>(name), reinterpret_cast<const char16_t*>(extensions),
                  forced);
}
