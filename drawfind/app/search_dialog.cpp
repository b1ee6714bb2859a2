/*
 * Runs the resident search window as a modeless dialog. Create builds it from the template and
 * passes this object as the creation parameter; DialogProc recovers the object and HandleMessage
 * sends each message to its handler. OnInitDialog sets up the status bar, the result columns, both
 * panels and the type groups. StartDatabase then creates the database, search, view and journal
 * objects and starts a thread that loads the database and posts WM_DRAWFIND_STARTED back. Every
 * search path ends in Search, which copies the directory rows and both edit boxes into the search
 * object. Closing only hides the window and arms a timer that saves the database at most once per
 * run.
 */
#include "drawfind/app/search_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <iterator>
#include <utility>
#include <vector>

#include "drawfind/app/window_interface.h"
#include "drawfind/database/collation_resource_win32.h"
#include "drawfind/res/resource.h"

namespace {

// Id of the delayed-save timer; WM_TIMER ignores any other id.
constexpr UINT_PTR kSaveTimer = 1001;
// OnSaveTimer saves on the 31st tick, so the save comes 31 × 6000 ms = 186 s after Hide.
constexpr UINT kSaveTimerPeriodMs = 6000;
constexpr int kSaveTimerTicks = 31;  // about three minutes hidden
// Shown in the extension box at start and after each Hide; it is also the first type group's text.
constexpr wchar_t kDefaultExtensions[] = L"dwg dxf dwf";

// Pairs a type combo box entry with the text OnCommand writes into the extension box.
struct CTypeGroup {
  const wchar_t* entry;
  const wchar_t* extensions;
};

// The array order is the combo box index. The last group's empty text leaves the extension box
// empty.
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

// Inserted in this order by SetUpResultList, so a column's index is its position here.
constexpr CResultColumn kResultColumns[] = {
    {L"文件名", 200, LVCFMT_LEFT},     {L"扩展名", 60, LVCFMT_LEFT},
    {L"所在目录", 300, LVCFMT_LEFT},   {L"文件大小", 80, LVCFMT_RIGHT},
    {L"创建时间", 150, LVCFMT_CENTER}, {L"最近修改时间", 150, LVCFMT_CENTER},
};

// With SHGFI_USEFILEATTRIBUTES the shell picks the icon from `attributes` and the name alone, so
// the path need not exist, as with the bare name "folder" in OnInitDialog. The result is an index
// into the system small image list that SetUpResultList attaches.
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
  // Must be set before CreateDialogParamW. WM_INITDIALOG runs inside that call, and
  // StartDatabase's thread dereferences the store.
  m_store = store;
  m_window = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_DRAWFIND_DIALOG), nullptr,
                                DialogProc, reinterpret_cast<LPARAM>(this));
  // Centres the frame, for example an 800-pixel-wide window on a 1024-pixel screen lands at x =
  // 112.
  if (!m_window) return false;
  RECT frame;
  GetWindowRect(m_window, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SetWindowPos(m_window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Loads the same icon resource at 16 and 32 pixels for the small and big window icons.
  for (auto [which, size] : {std::pair{ICON_SMALL, 16}, std::pair{ICON_BIG, 32}}) {
    HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(IDI_DRAWFIND), IMAGE_ICON, size, size, 0);
    SendMessageW(m_window, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
  }
  return true;
}

INT_PTR CALLBACK CDrawfindDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The creation parameter is this object. Storing it in DWLP_USER lets later calls find it.
    // Messages that arrive before WM_INITDIALOG find no pointer and return FALSE, which gives
    // default handling.
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    // CreateDialogParamW has not returned yet, but OnInitDialog already needs the handle.
    reinterpret_cast<CDrawfindDlg*>(lParam)->m_window = window;
  }
  auto* self = reinterpret_cast<CDrawfindDlg*>(GetWindowLongPtrW(window, DWLP_USER));
  return self ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

// A dialog procedure returns only handled or not handled, so a message's real reply must go
// through DWLP_MSGRESULT.
void CDrawfindDlg::SetResult(LRESULT result) {
  SetWindowLongPtrW(m_window, DWLP_MSGRESULT, result);
}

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
      // Keeps the window from being dragged smaller than 800 by 600 pixels.
      limits->ptMinTrackSize = {800, 600};
      return TRUE;
    }
    case WM_CLOSE:
      // Closing keeps the process alive; only WM_DESTROY ends the message loop.
      Hide();
      return TRUE;
    case WM_DESTROY:
      Hide();
      PostQuitMessage(0);
      return TRUE;
    case WM_COPYDATA:
      // Any other dwData is left unhandled, so its sender gets 0. A matching one gets
      // kShowCopyData echoed back.
      if (reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData != drawfind::kShowCopyData)
        return FALSE;
      ShowAgain();
      SetResult(drawfind::kShowCopyData);
      return TRUE;
    case drawfind::WM_DRAWFIND_SHOW:
      ShowAgain();
      return TRUE;
    case drawfind::WM_DRAWFIND_ADD_VOLUME_ROW:
      // wParam carries the row's record key and lParam the row's text.
      m_directoryPanel.AddVolumeRow(reinterpret_cast<const wchar_t*>(lParam),
                                    static_cast<uint32_t>(wParam));
      return TRUE;
    case drawfind::WM_DRAWFIND_STARTED:
      // wParam is nonzero unless start-up reported kFailed.
      OnStartUpFinished(wParam != 0);
      return TRUE;
    case drawfind::WM_DRAWFIND_JOURNAL_SEARCH:
      // Taken before searching: a change applied meanwhile asks for the next search.
      m_monitor->applier().SearchTaken();
      Search(true);
      return TRUE;
    case drawfind::WM_DRAWFIND_JOURNAL_REDRAW:
      m_monitor->applier().RedrawTaken();
      m_resultList.Invalidate();
      // wParam and lParam pass straight through as the first and last item index to repaint.
      SendDlgItemMessageW(m_window, IDC_RESULT_LIST, LVM_REDRAWITEMS, wParam, lParam);
      return TRUE;
    case WM_TIMER:
      if (wParam == kSaveTimer) OnSaveTimer();
      return TRUE;
    case WM_COMMAND:
      // The low word of wParam is the control or menu id; the high word is the notification code.
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      // A notification's reply goes through DWLP_MSGRESULT, so returning TRUE alone would lose it.
      SetResult(OnNotify(*reinterpret_cast<const NMHDR*>(lParam)));
      return TRUE;
  }
  return FALSE;
}

void CDrawfindDlg::OnInitDialog() {
  // Created with zero size; Layout sends it WM_SIZE so it fits itself to the bottom edge.
  m_statusBar = CreateWindowExW(
      0, STATUSCLASSNAMEW, L"准备", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, m_window,
      reinterpret_cast<HMENU>(IDC_STATUS_BAR), GetModuleHandleW(nullptr), nullptr);
  // This default stays if the call fails. The drive letter is taken from the first character
  // either way.
  wchar_t systemFolder[MAX_PATH] = L"C:\\";
  GetSystemDirectoryW(systemFolder, MAX_PATH);
  // For example "C:\Windows\System32" gives "C:\", the drive whose icon the volume rows use.
  const wchar_t systemRoot[] = {systemFolder[0], L':', L'\\', 0};
  m_driveIcon = SystemIconIndex(systemRoot, FILE_ATTRIBUTE_DIRECTORY);
  m_folderIcon = SystemIconIndex(L"folder", FILE_ATTRIBUTE_DIRECTORY);
  SetUpResultList();
  m_directoryPanel.Create(m_window, m_driveIcon, m_folderIcon);
  m_filterPanel.Create(m_window);

  HWND typeGroup = GetDlgItem(m_window, IDC_TYPE_GROUP);
  for (const CTypeGroup& group : kTypeGroups) {
    SendMessageW(typeGroup, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group.entry));
  }
  SendMessageW(typeGroup, CB_SETCURSEL, 0, 0);
  // These limits match the 1025 and 513 character buffers in Search, which leave room for the
  // terminator.
  SendDlgItemMessageW(m_window, IDC_NAME_BOX, EM_LIMITTEXT, 1024, 0);
  SendDlgItemMessageW(m_window, IDC_EXTENSION_BOX, EM_LIMITTEXT, 512, 0);
  SetDlgItemTextW(m_window, IDC_EXTENSION_BOX, kDefaultExtensions);

  // Names sort in pinyin order by the program's resource "ZISORT"; without it (never in a
  // whole build) they would sort by code unit.
  drawfind::LoadCollationTableResource();

  // The menu bar goes; the menu itself stays and keeps the options' state.
  m_menu = GetMenu(m_window);
  SetMenu(m_window, nullptr);
  Layout();
  StartDatabase();
}

CDrawfindDlg::~CDrawfindDlg() {
  if (m_startUpThread.joinable()) m_startUpThread.join();
}

void CDrawfindDlg::StartDatabase() {
  // The order matters: each object gets a pointer to ones built before it. m_search must exist
  // before m_resultList.Attach and the journal view, and m_monitor before the thread uses it.
  m_interface = std::make_unique<CWindowInterface>(m_window, m_statusBar);
  m_database = std::make_unique<drawfind::CDatabase>(m_interface.get());
  m_searchView = std::make_unique<CWindowSearchView>(m_window, m_statusBar,
                                                     GetDlgItem(m_window, IDC_RESULT_LIST),
                                                     GetDlgItem(m_window, IDC_NAME_BOX));
  m_search = std::make_unique<drawfind::CSearch>(m_database.get(), m_searchView.get());
  m_resultList.Attach(m_window, m_database.get(), m_search.get(), m_driveIcon, m_folderIcon);
  m_journalView = std::make_unique<CWindowJournalView>(m_window, m_search.get());
  m_monitor = std::make_unique<drawfind::CJournalMonitor>(m_database.get(), m_journalView.get());
  m_expiryPrompt = std::make_unique<CWindowExpiryPrompt>(m_window);
  // The thread uses members of this object and reports back only by posted message. The destructor
  // joins it before those members go.
  m_startUpThread = std::thread([this] {
    const drawfind::StartUpSource source = drawfind::StartUpDatabase(
        *m_database, drawfind::ListNtfsVolumes(), *m_store, m_expiryPrompt.get(), *m_monitor);
    PostMessageW(m_window, drawfind::WM_DRAWFIND_STARTED,
                 source != drawfind::StartUpSource::kFailed, 0);
  });
}

void CDrawfindDlg::OnNameChanged(bool forced) {
  // Leaves the filtered result state before the text change searches again.
  if (m_search && m_search->resultsFiltered()) m_search->LeaveFilteredState();
  Search(forced);
}

void CDrawfindDlg::ApplyResultFilter() {
  if (!m_search) return;
  drawfind::FilterMessage message;
  m_search->ApplyResultFilter(m_filterPanel.ReadSettings(), &message);
  m_resultList.Invalidate();
  // Invalidate drops cached rows, and the repaint makes the list ask for them again.
  InvalidateRect(GetDlgItem(m_window, IDC_RESULT_LIST), nullptr, FALSE);
  // A message is shown only when the filter produced text; `information` chooses the icon.
  if (message.text) {
    MessageBoxW(m_window, reinterpret_cast<const wchar_t*>(message.text),
                reinterpret_cast<const wchar_t*>(message.title),
                MB_OK | (message.information ? MB_ICONINFORMATION : MB_ICONERROR));
  }
}

void CDrawfindDlg::OnStartUpFinished(bool usable) {
  wchar_t counts[128];
  // Writes only a debug line with the folder and file counts. The forced search below runs whether
  // start-up succeeded or not.
  wsprintfW(counts, L"Drawfind: database %s, %u folders, %u files\n", usable ? L"ready" : L"failed",
            static_cast<unsigned>(m_database->folders().Count()),
            static_cast<unsigned>(m_database->files().Count()));
  OutputDebugStringW(counts);
  Search(true);
}

void CDrawfindDlg::SetUpResultList() {
  HWND list = GetDlgItem(m_window, IDC_RESULT_LIST);
  ListView_SetExtendedListViewStyle(list,
                                    LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_UNDERLINEHOT);
  SHFILEINFOW info{};
  // With SHGFI_SYSICONINDEX the call returns the system image list handle, so the indexes in
  // m_driveIcon and m_folderIcon refer to this same list.
  auto images = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"C:\\", 0, &info, sizeof info,
                     SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
  ListView_SetImageList(list, images, LVSIL_SMALL);
  int index = 0;
  for (const CResultColumn& shown : kResultColumns) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = const_cast<wchar_t*>(shown.title);
    column.cx = shown.width;
    column.fmt = shown.format;
    ListView_InsertColumn(list, index++, &column);
  }
}

void CDrawfindDlg::Layout() {
  // The controls' own visibility, not the window's: the first layout runs while hidden.
  if (!(GetWindowLongW(GetDlgItem(m_window, IDC_NAME_BOX), GWL_STYLE) & WS_VISIBLE)) return;
  // The status bar sizes itself on WM_SIZE, so it must move before its top is read.
  SendMessageW(m_statusBar, WM_SIZE, 0, 0);
  RECT client, status, label;
  GetClientRect(m_window, &client);
  GetWindowRect(m_statusBar, &status);
  // Converts the status bar's screen rectangle to client coordinates. Its top is where the result
  // list must stop.
  MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&status), 2);
  GetWindowRect(GetDlgItem(m_window, IDC_EXTENSION_LABEL), &label);
  // The extension label's current width sets the width of the label and button columns.
  const CSearchLayout layout =
      ComputeSearchLayout(client.right, label.right - label.left, status.top, m_panel);

  Place(GetDlgItem(m_window, IDC_NAME_LABEL), layout.nameLabel);
  Place(GetDlgItem(m_window, IDC_NAME_BOX), layout.nameBox);
  Place(GetDlgItem(m_window, IDC_EXTENSION_LABEL), layout.extensionLabel);
  Place(GetDlgItem(m_window, IDC_SEARCH_BUTTON), layout.searchButton);
  Place(GetDlgItem(m_window, IDC_EXTENSION_BOX), layout.extensionBox);
  Place(GetDlgItem(m_window, IDC_TYPE_GROUP), layout.typeGroup);
  Place(GetDlgItem(m_window, IDC_RESULT_LIST), layout.resultList);

  // The directory panel is shown and then placed; the filter panel is placed before it is shown.
  m_directoryPanel.Show(m_panel == CPanelState::kDirectory);
  if (m_panel == CPanelState::kDirectory) {
    const CLayoutRect& list = layout.directoryList;
    m_directoryPanel.Place(list.x, list.y, list.width, list.height, layout.directoryButtonsTop);
  }
  if (m_panel == CPanelState::kFilter) m_filterPanel.Place(client.right);
  m_filterPanel.Show(m_panel == CPanelState::kFilter);
  // Erases the whole client area, since panels may have just been hidden above the search row.
  InvalidateRect(m_window, nullptr, TRUE);
}

void CDrawfindDlg::OnCommand(int id, int code) {
  switch (id) {
    case IDC_NAME_BOX:
      // A name edit is not forced, but an extension edit is. Both leave the filtered state first.
      if (code == EN_CHANGE) OnNameChanged(false);
      return;
    case IDC_EXTENSION_BOX:
      if (code == EN_CHANGE) OnNameChanged(true);
      return;
    case IDC_SEARCH_BUTTON:
      // The search button polls the journal monitor rather than calling Search directly.
      if (m_monitor) m_monitor->Poll();
      return;
    case IDC_FILTER_BUTTON:
      ApplyResultFilter();
      return;
    case IDC_TYPE_GROUP:
      if (code == CBN_SELCHANGE) {
        const LRESULT group = SendDlgItemMessageW(m_window, IDC_TYPE_GROUP, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL returns -1 with no selection. The range check also keeps the index inside
        // kTypeGroups.
        if (group >= 0 && group < LRESULT(std::size(kTypeGroups))) {
          SetDlgItemTextW(m_window, IDC_EXTENSION_BOX, kTypeGroups[group].extensions);
        }
      }
      return;
    case IDC_SIZE_CHECK:
    case IDC_TIME_CHECK:
    case IDC_ATTR_CHECK:
      // Any of the three filter check boxes re-enables or disables its group of controls.
      m_filterPanel.SyncEnabledGroups();
      return;
    case IDC_ADD_DIRECTORY:
    case ID_DIRECTORY_ADD:
      // Each directory action searches again only when the panel reports that the rows changed.
      if (m_directoryPanel.AddDirectoryByBrowsing()) Search(true);
      return;
    case IDC_DELETE_DIRECTORY:
    case ID_DIRECTORY_DELETE:
      if (m_directoryPanel.DeleteSelectedRows()) Search(true);
      return;
    case IDC_DELETE_ALL_DIRECTORIES:
    case ID_DIRECTORY_DELETE_ALL:
      if (m_directoryPanel.DeleteAllDirectoryRows()) Search(true);
      return;
    case IDC_CHECK_ALL_VOLUMES:
    case ID_DIRECTORY_CHECK_ALL:
      if (m_directoryPanel.CheckAllVolumes()) Search(true);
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
  // For match case, `other` is read by nothing, because the check below skips that id.
  bool* option = id == ID_OPTION_MATCH_CASE       ? &m_search->matchCase
                 : id == ID_OPTION_SEARCH_FOLDERS ? &m_search->searchFolders
                                                  : &m_search->searchFiles;
  const bool* other =
      id == ID_OPTION_SEARCH_FOLDERS ? &m_search->searchFiles : &m_search->searchFolders;
  // Refuses to turn off files or folders when the other is already off, so at least one stays
  // searched. For example, with files off, toggling folders shows the message and changes nothing.
  if (id != ID_OPTION_MATCH_CASE && *option && !*other) {
    MessageBoxW(m_window, L"文件和文件夹至少指定一个！", L"友情提醒！", MB_OK | MB_ICONINFORMATION);
    return;
  }
  *option = !*option;
  // The removed menu still holds the check marks, so it stays the record of the option state.
  CheckMenuItem(m_menu, id, MF_BYCOMMAND | (*option ? MF_CHECKED : MF_UNCHECKED));
  Search(true);
}

void CDrawfindDlg::TogglePanel(CPanelState panel) {
  // Choosing the open panel closes it; choosing the other panel replaces it, so at most one is
  // shown.
  m_panel = m_panel == panel ? CPanelState::kNone : panel;
  const bool directory = m_panel == CPanelState::kDirectory,
             filter = m_panel == CPanelState::kFilter;
  ModifyMenuW(m_menu, ID_TOGGLE_DIRECTORY_PANEL, MF_BYCOMMAND | MF_STRING,
              ID_TOGGLE_DIRECTORY_PANEL, directory ? L"收起目录设置(&M)" : L"展开目录设置(&M)");
  ModifyMenuW(m_menu, ID_TOGGLE_FILTER_PANEL, MF_BYCOMMAND | MF_STRING, ID_TOGGLE_FILTER_PANEL,
              filter ? L"收起过滤选项(&G)" : L"展开过滤选项(&G)");
  DrawMenuBar(m_window);
  Layout();
}

LRESULT CDrawfindDlg::OnNotify(const NMHDR& header) {
  if (header.idFrom == IDC_RESULT_LIST) {
    // Any notification from the result list closes the directory panel's editor first.
    m_directoryPanel.HideEditor();
    switch (header.code) {
      case LVN_GETDISPINFOW:
        m_resultList.OnGetDisplayInfo(
            const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)));
        return 0;
      case NM_DBLCLK: {
        const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
        m_resultList.Open(click.iItem, click.iSubItem);
        return 0;
      }
      case NM_RCLICK:
        m_resultList.ShowContextMenu(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
        return 0;
    }
    return 0;
  }
  if (header.idFrom == IDC_DIRECTORY_LIST) {
    switch (header.code) {
      case NM_CLICK:
        // Only a click that the panel reports as changing a row triggers a search.
        if (m_directoryPanel.OnClick(reinterpret_cast<const NMITEMACTIVATE&>(header))) {
          Search(true);
        }
        return 0;
      case NM_RCLICK:
        m_directoryPanel.ShowContextMenu();
        return 0;
      case LVN_ITEMCHANGED:
        if (m_directoryPanel.OnItemChanged(reinterpret_cast<const NMLISTVIEW&>(header)))
          Search(true);
        return 0;
      case LVN_BEGINSCROLL:
        m_directoryPanel.HideEditor();
        return 0;
    }
    return 0;
  }
  // Notifications from any other control also close the editor.
  m_directoryPanel.HideEditor();
  return 0;
}

void CDrawfindDlg::Hide() {
  // Stays topmost while hidden so ShowAgain raises it from there.
  SetWindowPos(m_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
  // Resets the extension text, type group and name for the next time the window is shown.
  SetDlgItemTextW(m_window, IDC_EXTENSION_BOX, kDefaultExtensions);
  SendDlgItemMessageW(m_window, IDC_TYPE_GROUP, CB_SETCURSEL, 0, 0);
  SetDlgItemTextW(m_window, IDC_NAME_BOX, L"");
  m_saveTicks = 0;
  // The save timer is armed only when the database is ready and monitoring is on.
  if (m_database && m_database->ready && !m_database->monitoringOff) {
    SetTimer(m_window, kSaveTimer, kSaveTimerPeriodMs, nullptr);
  }
}

void CDrawfindDlg::ShowAgain() {
  // Showing cancels any pending save countdown.
  KillTimer(m_window, kSaveTimer);
  // Raising it topmost and then returning it to normal z order brings it to the front without
  // leaving it always on top.
  SetWindowPos(m_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  Sleep(20);
  SetWindowPos(m_window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  ShowWindow(m_window, SW_RESTORE);
}

void CDrawfindDlg::OnSaveTimer() {
  // The first 30 ticks only count; the 31st goes on.
  if (++m_saveTicks < kSaveTimerTicks) return;
  KillTimer(m_window, kSaveTimer);
  m_saveTicks = 0;
  // The timer is killed before these checks, so a failed check ends the countdown until the next
  // Hide. m_savedThisRun limits saving to once per process.
  if (!m_database || !m_database->ready || m_database->monitoringOff || m_savedThisRun) return;
  m_savedThisRun = true;
  // Folders are left out of searches while the lists are written and come
  // back afterwards, so the menu's check mark stays true.
  const bool searchedFolders = m_search->searchFolders;
  m_search->searchFolders = false;
  // Save runs on the window's thread, so no search or message runs until it returns.
  m_store->Save(*m_database);
  m_search->searchFolders = searchedFolders;
}

void CDrawfindDlg::Search(bool forced) {
  if (!m_search) return;
  std::vector<drawfind::DirectoryRow> rows;
  const CRowInfoVect& panelRows = m_directoryPanel.Rows();
  // Copies every row, volume rows first; the volume count tells the search where directory rows
  // begin.
  for (size_t row = 0; row < panelRows.Count(); ++row) {
    rows.push_back(
        {panelRows[row].checked, panelRows[row].recordKey, panelRows[row].includeSubfolders});
  }
  m_search->SetDirectoryRows(std::move(rows), panelRows.VolumeRowCount());
  // One more character than each edit limit leaves room for the terminator.
  wchar_t name[1025] = {}, extensions[513] = {};
  GetDlgItemTextW(m_window, IDC_NAME_BOX, name, 1025);
  GetDlgItemTextW(m_window, IDC_EXTENSION_BOX, extensions, 513);
  // Drops the list's cached rows before the search fills new results.
  m_resultList.Invalidate();
  m_search->Search(reinterpret_cast<const char16_t*>(name),
                   reinterpret_cast<const char16_t*>(extensions), forced);
}
