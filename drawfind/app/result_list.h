#pragma once
// The virtual result list (1002): column texts with a one-row cache, icons
// from the system image list, opening rows and the shell context menu.
#include <windows.h>
// The SDK headers below need windows.h first.
#include <commctrl.h>

#include <string>

#include "drawfind/search/file_details.h"
#include "drawfind/search/search.h"

class CResultList {
 public:
  void Attach(HWND dialog, drawfind::CDatabase* database, drawfind::CSearch* search, int driveIcon,
              int folderIcon);
  void OnGetDisplayInfo(NMLVDISPINFOW& info);
  void Open(int row, int column);
  void ShowContextMenu(int row);
  // Forget the cached row: the results changed.
  void Invalidate() { m_cachedRow = -1; }

 private:
  // What the first column fetched for a row, reused by the other columns.
  struct CRowCache {
    drawfind::FileDetails details;
    bool isFolder = false;
    bool isVolumeRoot = false;
    std::wstring name;       // as shown in column 0
    std::wstring extension;  // files only
    std::wstring folderPath;
    int icon = 0;
  };

  bool Fill(int row);
  int FileIcon(uint8_t* file, const std::wstring& fullPath);

  HWND m_dialog = nullptr;
  drawfind::CDatabase* m_database = nullptr;
  drawfind::CSearch* m_search = nullptr;
  int m_driveIcon = 0;
  int m_folderIcon = 0;
  int m_cachedRow = -1;
  CRowCache m_cache;
  std::wstring m_textBuffer;  // keeps the text handed to the list alive
};
