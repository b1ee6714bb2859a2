#pragma once
// The virtual result list (1002): column texts with a one-row cache, icons
// from the system image list, opening rows and the shell context menu.
#include <windows.h>
// The SDK headers below need windows.h first.
#include <commctrl.h>

#include <memory>
#include <string>

#include "drawfind/search/result_rows.h"
#include "drawfind/search/search.h"

// The shell's icon index of a normal file (small icon, by file attributes only).
class CShellIcons : public drawfind::CIconSource {
 public:
  int IconOf(const std::u16string& fullPath) override;
};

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
  bool Fill(int row);

  HWND m_dialog = nullptr;
  CShellIcons m_icons;
  std::unique_ptr<drawfind::CResultRows> m_rows;
  // What the first column fetched for a row, reused by the other columns.
  int m_cachedRow = -1;
  drawfind::CResultRow m_cache;
  std::wstring m_textBuffer;  // keeps the text handed to the list alive
};
