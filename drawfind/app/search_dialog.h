#pragma once
// The resident search window (dialog 101): the search row, the virtual result
// list, the directory and filter panels, hiding on close and the save timer.
#include <windows.h>

#include <memory>
#include <thread>

#include "dir_filter_list.h"
#include "drawfind/database/database.h"
#include "drawfind/journal/journal_monitor.h"
#include "drawfind/journal/start_up.h"
#include "drawfind/storage/database_store.h"
#include "filter_ctrl.h"
#include "result_list.h"
#include "search_layout.h"

inline constexpr wchar_t kDrawfindTitle[] = L"Draftix搜图V2.3";
inline constexpr UINT kShowWindowMessage = WM_USER + 1000;  // 2024, from a second start
inline constexpr ULONG_PTR kShowCopyDataTag = 1817;         // WM_COPYDATA from other programs

class CDrawfindDlg {
 public:
  // Creates the modeless dialog, centred, with its icons; the database files
  // live in `store`, which outlives the dialog.
  bool Create(HINSTANCE instance, drawfind::CDatabaseStore* store);
  HWND Window() const { return window_; }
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

  HWND window_ = nullptr;
  HWND statusBar_ = nullptr;
  HMENU menu_ = nullptr;  // kept after the menu bar is removed: its items carry the state
  CDirFilterList directoryPanel_;
  CFilterCtrl filterPanel_;
  CPanelState panel_ = CPanelState::kNone;
  int saveTicks_ = 0;
  int driveIcon_ = 0;
  int folderIcon_ = 0;
  drawfind::CDatabaseStore* store_ = nullptr;
  bool savedThisRun_ = false;
  std::unique_ptr<drawfind::CUserInterface> interface_;
  std::unique_ptr<drawfind::CDatabase> database_;
  std::unique_ptr<drawfind::CSearchView> searchView_;
  std::unique_ptr<drawfind::CSearch> search_;
  CResultList resultList_;
  std::unique_ptr<drawfind::CJournalView> journalView_;
  std::unique_ptr<drawfind::CJournalMonitor> monitor_;
  std::unique_ptr<drawfind::CExpiryPrompt> expiryPrompt_;
  std::thread startUpThread_;
};
