#pragma once
// How the directory database talks to the search window from the start-up
// thread: status texts and error boxes directly, volume rows through a
// message so the directory panel is only touched by the window's thread.
#include <windows.h>

#include "drawfind/database/user_interface.h"
#include "drawfind/search/search.h"

inline constexpr UINT kAddVolumeRowMessage = WM_USER + 1001;   // wParam key, lParam text
inline constexpr UINT kStartUpFinishedMessage = WM_USER + 1002;  // wParam: database usable

class CWindowInterface : public drawfind::CUserInterface {
 public:
  CWindowInterface(HWND dialog, HWND statusBar) : dialog_(dialog), statusBar_(statusBar) {}
  void ShowStatus(const std::u16string& text) override;
  void ShowError(const std::u16string& text) override;
  void AddVolumeRow(const std::u16string& text, uint32_t rootKey) override;

 private:
  HWND dialog_;
  HWND statusBar_;
};

// How a search shows its outcome: status text, the result list's length.
class CWindowSearchView : public drawfind::CSearchView {
 public:
  CWindowSearchView(HWND dialog, HWND statusBar, HWND resultList, HWND nameBox)
      : dialog_(dialog), statusBar_(statusBar), resultList_(resultList), nameBox_(nameBox) {}
  void ShowStatus(const std::u16string& text) override;
  void SetItemCount(size_t count) override;
  void FocusNameBox() override;

 private:
  HWND dialog_;
  HWND statusBar_;
  HWND resultList_;
  HWND nameBox_;
};
