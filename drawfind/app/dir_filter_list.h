#pragma once
// The directory panel: list view 1020 with check boxes, its four buttons,
// and an in-place "是"/"否" combo box for the include-subfolders column.
#include <windows.h>
// The SDK headers below need windows.h first.
#include <commctrl.h>

#include <string>

#include "drawfind/app/row_info_vect.h"

class CDirFilterList {
 public:
  // Sets up the list (styles, columns, image list) and the hidden combo box.
  void Create(HWND dialog, int driveIcon, int folderIcon);

  // One row per NTFS volume, before any directory row; `text` is "label (X:)".
  void AddVolumeRow(const std::wstring& text, uint32_t recordKey);

  // The commands of the panel's buttons and menu 102. Each returns true when
  // the directory filter changed and the search must run again.
  bool AddDirectoryByBrowsing();
  bool DeleteSelectedRows();
  bool DeleteAllDirectoryRows();
  bool CheckAllVolumes();

  // Notifications from list 1020.
  bool OnClick(const NMITEMACTIVATE& click);     // true: filter changed
  bool OnItemChanged(const NMLISTVIEW& change);  // true: filter changed
  void ShowContextMenu();
  void HideEditor();

  void Show(bool visible);
  void Place(int x, int y, int width, int height, int buttonsTop);

  const CRowInfoVect& Rows() const { return m_rows; }

 private:
  bool AddDirectoryRow(const std::wstring& path, uint32_t recordKey);
  void InsertListRow(size_t row, const std::wstring& text, int icon);
  void SyncCheckBoxes();
  // Closes the in-place combo box and stores its choice; true when the flag changed.
  bool FinishEditing();

  HWND m_dialog = nullptr;
  HWND m_list = nullptr;
  HWND m_editor = nullptr;  // the in-place combo box
  int m_editingRow = -1;
  int m_driveIcon = 0;
  int m_folderIcon = 0;
  bool m_syncing = false;  // check boxes being set from the rows, not by the user
  CRowInfoVect m_rows;
};
