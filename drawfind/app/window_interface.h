#pragma once
// How the directory database talks to the search window from the start-up
// thread: status texts and error boxes directly, volume rows through a
// message so the directory panel is only touched by the window's thread.
#include <windows.h>

#include "drawfind/database/user_interface.h"
#include "drawfind/journal/journal_apply.h"
#include "drawfind/search/search.h"
#include "drawfind/storage/database_file.h"

inline constexpr UINT kAddVolumeRowMessage = WM_USER + 1001;   // wParam key, lParam text
inline constexpr UINT kStartUpFinishedMessage = WM_USER + 1002;  // wParam: database usable
inline constexpr UINT kJournalSearchMessage = WM_USER + 1003;    // a change concerns the query
inline constexpr UINT kJournalRedrawMessage = WM_USER + 1004;    // rows wParam..lParam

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

// What the journal readers need of the window. They run on their own
// threads: searching and redrawing are handed to the window's thread.
class CWindowJournalView : public drawfind::CJournalView {
 public:
  CWindowJournalView(HWND dialog, drawfind::CSearch* search) : dialog_(dialog), search_(search) {}
  bool SearchesFolders() override { return search_->searchFolders; }
  bool SearchesFiles() override { return search_->searchFiles; }
  bool QueryMatchesName(const char16_t* name, size_t length) override {
    return search_->QueryMatchesName(name, length);
  }
  void SearchForced() override { PostMessageW(dialog_, kJournalSearchMessage, 0, 0); }
  void RedrawRows(int first, int last) override {
    PostMessageW(dialog_, kJournalRedrawMessage, first, last);
  }

 private:
  HWND dialog_;
  drawfind::CSearch* search_;
};

// The expired-database question, owned by the search window.
class CWindowExpiryPrompt : public drawfind::CExpiryPrompt {
 public:
  explicit CWindowExpiryPrompt(HWND dialog) : dialog_(dialog) {}
  bool AskYesNo(const std::u16string& title, const std::u16string& text) override;

 private:
  HWND dialog_;
};
