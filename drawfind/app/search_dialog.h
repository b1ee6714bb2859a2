#pragma once
// The resident search window (dialog 101): the search row, the virtual result
// list, the directory and filter panels, hiding on close and the save timer.
#include <windows.h>

#include <memory>
#include <thread>

#include "drawfind/app/dir_filter_list.h"
#include "drawfind/app/filter_ctrl.h"
#include "drawfind/app/result_list.h"
#include "drawfind/app/search_layout.h"
#include "drawfind/database/database.h"
#include "drawfind/drawfind_messages.h"
#include "drawfind/journal/journal_monitor.h"
#include "drawfind/journal/start_up.h"
#include "drawfind/storage/database_store.h"

inline constexpr wchar_t kDrawfindTitle[] = L"Draftix搜图V2.3";

class CDrawfindDlg {
 public:
  // Creates the modeless dialog, centred, with its icons; the database files
  // live in `store`, which outlives the dialog.
  bool Create(HINSTANCE instance, drawfind::CDatabaseStore* store);
  HWND Window() const { return m_window; }
  ~CDrawfindDlg();

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void SetUpResultList();
  void Layout();
  void OnCommand(int id, int code);
  LRESULT OnNotify(const NMHDR& header);
  void OnOptionToggled(int id);
  void TogglePanel(CPanelState panel);
  void Hide();
  void ShowAgain();
  void OnSaveTimer();
  void StartDatabase();
  void OnStartUpFinished(bool usable);
  void ApplyResultFilter();
  void OnNameChanged(bool forced);
  void Search(bool forced);
  void SetResult(LRESULT result);

  HWND m_window = nullptr;
  HWND m_statusBar = nullptr;
  HMENU m_menu = nullptr;  // kept after the menu bar is removed: its items carry the state
  CDirFilterList m_directoryPanel;
  CFilterCtrl m_filterPanel;
  CPanelState m_panel = CPanelState::kNone;
  int m_saveTicks = 0;
  int m_driveIcon = 0;
  int m_folderIcon = 0;
  drawfind::CDatabaseStore* m_store = nullptr;
  bool m_savedThisRun = false;
  std::unique_ptr<drawfind::CUserInterface> m_interface;
  std::unique_ptr<drawfind::CDatabase> m_database;
  std::unique_ptr<drawfind::CSearchView> m_searchView;
  std::unique_ptr<drawfind::CSearch> m_search;
  CResultList m_resultList;
  std::unique_ptr<drawfind::CJournalView> m_journalView;
  std::unique_ptr<drawfind::CJournalMonitor> m_monitor;
  std::unique_ptr<drawfind::CExpiryPrompt> m_expiryPrompt;
  std::thread m_startUpThread;
};
