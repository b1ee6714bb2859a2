/*
 * Keeps a list view of volume rows followed by directory rows in step with m_rows, whose indices
 * match the list's items one for one. Each row has a check box and an include-subfolders column
 * edited through a hidden combo box. The combo box is placed over a clicked cell and committed by
 * the next click. m_syncing is set while code inserts, deletes or re-ticks items, so that
 * OnItemChanged reacts only to the user's clicks. Create must run before any other call. The
 * command methods return true when a checked flag or an include flag changed.
 */
#include "drawfind/app/dir_filter_list.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>

#include "drawfind/res/resource.h"

namespace {

constexpr int kEditorId = 1021;
constexpr int kCheckedState = 2;  // state image 2 is the ticked box

// The list view keeps the state image index in bits 12 to 15 of the item state, so a state of
// 0x2000 masks and shifts to 2, the ticked box.
bool IsStateChecked(UINT state) {
  return ((state & LVIS_STATEIMAGEMASK) >> 12) == kCheckedState;
}

}  // namespace

void CDirFilterList::Create(HWND dialog, int driveIcon, int folderIcon) {
  m_dialog = dialog;
  m_list = GetDlgItem(dialog, IDC_DIRECTORY_LIST);
  m_driveIcon = driveIcon;
  m_folderIcon = folderIcon;
  ListView_SetExtendedListViewStyle(m_list,
                                    LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  SHFILEINFOW info{};
  // With SHGFI_SYSICONINDEX the call returns the system small image list, so the icon indices
  // given to rows index into it; SHGFI_USEFILEATTRIBUTES avoids touching the drive.
  auto images = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"C:\\", 0, &info, sizeof info,
                     SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
  ListView_SetImageList(m_list, images, LVSIL_SMALL);

  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 300;
  column.pszText = const_cast<wchar_t*>(L"所在目录");
  ListView_InsertColumn(m_list, 0, &column);
  column.cx = 100;
  column.pszText = const_cast<wchar_t*>(L"搜子目录吗？");
  ListView_InsertColumn(m_list, 1, &column);

  // The combo box is a child of the dialog, not of the list, and is created without WS_VISIBLE;
  // the height of 120 is room for its drop-down.
  m_editor = CreateWindowExW(0, WC_COMBOBOXW, L"", WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0,
                             60, 120, dialog, reinterpret_cast<HMENU>(kEditorId),
                             GetModuleHandleW(nullptr), nullptr);
  SendMessageW(m_editor, WM_SETFONT, SendMessageW(m_list, WM_GETFONT, 0, 0), FALSE);
  // Without CBS_SORT the items keep this order: index 0 means include and index 1 means exclude,
  // which OnClick and FinishEditing rely on.
  SendMessageW(m_editor, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"是"));
  SendMessageW(m_editor, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"否"));
  Show(false);
}

// `row` must equal the new row's index in m_rows; the sub-item text matches a new row's include
// flag, and the full resync afterwards shows any boxes that exclusivity unchecked in m_rows.
void CDirFilterList::InsertListRow(size_t row, const std::wstring& text, int icon) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = static_cast<int>(row);
  item.pszText = const_cast<wchar_t*>(text.c_str());
  item.iImage = icon;
  m_syncing = true;
  ListView_InsertItem(m_list, &item);
  ListView_SetItemText(m_list, static_cast<int>(row), 1, const_cast<wchar_t*>(L"是"));
  m_syncing = false;
  SyncCheckBoxes();
}

// Volume rows must be added before any directory row, since m_rows counts its volume rows from its
// size at each call.
void CDirFilterList::AddVolumeRow(const std::wstring& text, uint32_t recordKey) {
  m_rows.AddVolumeRow(recordKey);
  InsertListRow(m_rows.Count() - 1, text, m_driveIcon);
}

bool CDirFilterList::AddDirectoryRow(const std::wstring& path, uint32_t recordKey) {
  // m_rows refuses a key already present, so no list item is added for a duplicate.
  if (!m_rows.AddDirectoryRow(recordKey)) return false;
  InsertListRow(m_rows.Count() - 1, path, m_folderIcon);
  return true;
}

// The key built below puts the volume slot in the bits above 27 and the low 27 bits of the file
// index under it.
bool CDirFilterList::AddDirectoryByBrowsing() {
  BROWSEINFOW browse{};
  browse.hwndOwner = m_dialog;
  browse.lpszTitle = L"请选择目录: ";
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
  PIDLIST_ABSOLUTE selection = SHBrowseForFolderW(&browse);
  if (!selection) return false;
  wchar_t path[MAX_PATH] = {};
  const bool havePath = SHGetPathFromIDListW(selection, path);
  CoTaskMemFree(selection);
  if (!havePath) {
    MessageBoxW(nullptr, L"BROWSEINFO参数设置错误!", nullptr, MB_OK);
    return false;
  }

  // A lower-case drive letter is upper-cased, so both d and D give slot 3.
  const wchar_t letter = path[0] >= L'a' && path[0] <= L'z' ? path[0] - L'a' + L'A' : path[0];
  // A path that does not start with a letter, such as a network path, gets 32 instead of a slot
  // from 0 to 25.
  const uint32_t slot = letter >= L'A' && letter <= L'Z' ? letter - L'A' : 32;
  bool onVolume = false;
  for (size_t row = 0; row < m_rows.VolumeRowCount(); ++row) {
    onVolume = onVolume || CRowInfoVect::VolumeSlotOf(m_rows[row].recordKey) == slot;
  }
  if (!onVolume) {
    MessageBoxW(m_dialog, L"对不住，所选的不是NTFS卷，无法指定！", L"错误", MB_OK | MB_ICONERROR);
    return false;
  }
  if (lstrlenW(path) <= 3) return false;  // a drive root is its volume row

  // Access 0 with FILE_FLAG_BACKUP_SEMANTICS opens the directory only for its metadata.
  HANDLE folder = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  // For drive C (slot 2) and an nFileIndexLow of 0x1234, the key below is 0x10001234.
  const bool haveIndex = GetFileInformationByHandle(folder, &info);
  CloseHandle(folder);
  if (!haveIndex) return false;
  // The record number keeps to its 27 bits so it cannot spill into the slot.
  return AddDirectoryRow(path, slot << 27 | (info.nFileIndexLow & 0x07FFFFFF));
}

// Walks backwards so that removing an item leaves the indices of rows still to be visited
// unchanged. Selected volume rows are refused by m_rows and stay.
bool CDirFilterList::DeleteSelectedRows() {
  bool changed = false;
  for (int row = ListView_GetItemCount(m_list) - 1; row >= 0; --row) {
    if (!(ListView_GetItemState(m_list, row, LVIS_SELECTED) & LVIS_SELECTED)) continue;
    // Read before the erase, after which this index names the next row.
    const bool wasChecked = m_rows[row].checked;
    if (m_rows.RemoveDirectoryRow(row)) {
      m_syncing = true;
      ListView_DeleteItem(m_list, row);
      m_syncing = false;
      changed = changed || wasChecked;
    }
  }
  return changed;
}

// Only a removed row that was checked changes the filter; removing unchecked rows returns false.
bool CDirFilterList::DeleteAllDirectoryRows() {
  bool changed = false;
  m_syncing = true;
  // The post-decrement visits indices from last down to the first directory row: with 5 rows and 2
  // volume rows it visits 4, 3 and 2.
  for (size_t row = m_rows.Count(); row-- > m_rows.VolumeRowCount();) {
    changed = changed || m_rows[row].checked;
    ListView_DeleteItem(m_list, static_cast<int>(row));
  }
  m_syncing = false;
  m_rows.RemoveAllDirectoryRows();
  return changed;
}

// Returns true when any volume row was unchecked beforehand. m_rows may also uncheck directory
// rows, which the resync then shows.
bool CDirFilterList::CheckAllVolumes() {
  bool changed = false;
  for (size_t row = 0; row < m_rows.VolumeRowCount(); ++row)
    changed = changed || !m_rows[row].checked;
  m_rows.CheckAllVolumes();
  SyncCheckBoxes();
  return changed;
}

void CDirFilterList::SyncCheckBoxes() {
  m_syncing = true;
  for (size_t row = 0; row < m_rows.Count(); ++row) {
    ListView_SetCheckState(m_list, static_cast<UINT>(row), m_rows[row].checked);
  }
  m_syncing = false;
}

// Header notifications (iItem -1), non-state changes and changes made while m_syncing are ignored.
bool CDirFilterList::OnItemChanged(const NMLISTVIEW& change) {
  if (m_syncing || change.iItem < 0 || !(change.uChanged & LVIF_STATE)) return false;
  // Selection and focus changes alter other state bits and leave the state image alone.
  if (((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) == 0) return false;
  const bool checked = IsStateChecked(change.uNewState);
  if (!m_rows.SetChecked(change.iItem, checked)) return false;
  // Checking a row may have unchecked rows of the other kind on its volume, so every box is
  // refreshed.
  SyncCheckBoxes();
  // Unchecking narrows the filter as much as checking widens it.
  return true;
}

// While the combo box is open, any click first commits it and reports whether the flag changed.
// Otherwise a click on column 1 opens the box over that cell and returns false.
bool CDirFilterList::OnClick(const NMITEMACTIVATE& click) {
  if (m_editingRow >= 0) return FinishEditing();
  if (click.iItem < 0 || click.iSubItem != 1) return false;
  RECT cell{};
  ListView_GetSubItemRect(m_list, click.iItem, 1, LVIR_BOUNDS, &cell);
  RECT client;
  GetClientRect(m_list, &client);
  // The width is cut to the list's client area minus 5: a cell from 300 to 400 in a client 380
  // wide gives 75.
  const int width = std::min<int>(cell.right - cell.left, client.right - cell.left - 5);
  // The rectangle's two points are converted to dialog coordinates, because the combo box belongs
  // to the dialog.
  MapWindowPoints(m_list, m_dialog, reinterpret_cast<POINT*>(&cell), 2);
  wchar_t text[8] = {};
  ListView_GetItemText(m_list, click.iItem, 1, text, 8);
  SendMessageW(m_editor, CB_SETCURSEL, lstrcmpW(text, L"否") == 0 ? 1 : 0, 0);
  SetWindowPos(m_editor, HWND_TOP, cell.left, cell.top, width, 120, SWP_SHOWWINDOW);
  m_editingRow = click.iItem;
  return false;
}

bool CDirFilterList::FinishEditing() {
  // Any selection other than index 1, including CB_ERR, counts as include.
  const bool include = SendMessageW(m_editor, CB_GETCURSEL, 0, 0) != 1;
  ListView_SetItemText(m_list, m_editingRow, 1, const_cast<wchar_t*>(include ? L"是" : L"否"));
  const bool changed = m_rows.SetIncludeSubfolders(m_editingRow, include);
  // Must come last, because HideEditor resets m_editingRow, which the two lines above use.
  HideEditor();
  return changed;
}

void CDirFilterList::HideEditor() {
  // The check leaves the window alone before Create. The reset means the next click opens the box
  // rather than commits it.
  if (m_editor) ShowWindow(m_editor, SW_HIDE);
  m_editingRow = -1;
}

// Without TPM_RETURNCMD the chosen command reaches m_dialog as WM_COMMAND; the menu is loaded for
// each call and destroyed after tracking.
void CDirFilterList::ShowContextMenu() {
  HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_DIRECTORY_MENU));
  POINT cursor;
  GetCursorPos(&cursor);
  TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0,
                 m_dialog, nullptr);
  DestroyMenu(menu);
}

void CDirFilterList::Show(bool visible) {
  const int show = visible ? SW_SHOW : SW_HIDE;
  ShowWindow(m_list, show);
  for (int id : {IDC_ADD_DIRECTORY, IDC_DELETE_DIRECTORY, IDC_DELETE_ALL_DIRECTORIES,
                 IDC_CHECK_ALL_VOLUMES}) {
    ShowWindow(GetDlgItem(m_dialog, id), show);
  }
  // Hiding drops an open edit without storing its choice.
  if (!visible) HideEditor();
}

void CDirFilterList::Place(int x, int y, int width, int height, int buttonsTop) {
  MoveWindow(m_list, x, y, width, height, TRUE);
  int left = x;
  for (int id : {IDC_ADD_DIRECTORY, IDC_DELETE_DIRECTORY, IDC_DELETE_ALL_DIRECTORIES,
                 IDC_CHECK_ALL_VOLUMES}) {
    // Buttons are 100 wide with a 6 gap, so x = 10 places them at 10, 116, 222 and 328.
    MoveWindow(GetDlgItem(m_dialog, id), left, buttonsTop, 100, 22, TRUE);
    left += 106;
  }
}
