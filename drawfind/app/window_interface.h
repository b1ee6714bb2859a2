#pragma once
// How the directory database talks to the search window from the start-up
// thread: status texts and error boxes directly, volume rows through a
// message so the directory panel is only touched by the window's thread.
#include <windows.h>

#include "drawfind/database/user_interface.h"
#include "drawfind/drawfind_messages.h"
#include "drawfind/journal/journal_apply.h"
#include "drawfind/search/search.h"
#include "drawfind/storage/database_file.h"

class CWindowInterface : public drawfind::CUserInterface {
 public:
  CWindowInterface(HWND dialog, HWND statusBar) : m_dialog(dialog), m_statusBar(statusBar) {}
  void ShowStatus(const std::u16string& text) override;
  void ShowError(const std::u16string& text) override;
  void AddVolumeRow(const std::u16string& text, uint32_t rootKey) override;

 private:
  HWND m_dialog;
  HWND m_statusBar;
};

// How a search shows its outcome: status text, the result list's length.
class CWindowSearchView : public drawfind::CSearchView {
 public:
  CWindowSearchView(HWND dialog, HWND statusBar, HWND resultList, HWND nameBox)
      : m_dialog(dialog), m_statusBar(statusBar), m_resultList(resultList), m_nameBox(nameBox) {}
  void ShowStatus(const std::u16string& text) override;
  void SetItemCount(size_t count) override;
  void FocusNameBox() override;

 private:
  HWND m_dialog;
  HWND m_statusBar;
  HWND m_resultList;
  HWND m_nameBox;
};

// What the journal readers need of the window. They run on their own
// threads: searching and redrawing are posted to the window's thread (the
// applier posts each at most once until the window took it).
class CWindowJournalView : public drawfind::CJournalView {
 public:
  CWindowJournalView(HWND dialog, const drawfind::CSearch* search)
      : m_dialog(dialog), m_search(search) {}
  bool ChangeConcernsQuery(bool folder, const char16_t* name, size_t length) override {
    return m_search->ChangeConcernsQuery(folder, name, length);
  }
  void PostSearch() override { PostMessageW(m_dialog, drawfind::WM_DRAWFIND_JOURNAL_SEARCH, 0, 0); }
  void PostRedraw() override {
    PostMessageW(m_dialog, drawfind::WM_DRAWFIND_JOURNAL_REDRAW, 0, kRedrawnRows);
  }

 private:
  static constexpr int kRedrawnRows = 100;  // rows 0 to 100 show the renamed folder's paths
  HWND m_dialog;
  const drawfind::CSearch* m_search;
};

// The expired-database question, owned by the search window.
class CWindowExpiryPrompt : public drawfind::CExpiryPrompt {
 public:
  explicit CWindowExpiryPrompt(HWND dialog) : m_dialog(dialog) {}
  bool AskYesNo(const std::u16string& title, const std::u16string& text) override;

 private:
  HWND m_dialog;
};
