// CTesselDlg: the gallery's main dialog (template 102), its only top-level window. It owns
// the launch parameters, the display values, the category tree and every piece of gallery
// state for its whole life: the sidebar of libraries, the category buttons, the thumbnail
// grid, the favourites tools, the search view's frame, the host link and the recently used
// list. Children and workers report through the action message (gallery_messages.h).
//
// The work is spread over four files by concern: tessel_dlg.cpp (window, controls,
// painting, keys, sidebar and category logic, modes, actions, timers), tessel_host_link.cpp
// (host commands, copy data, inserting, asking the host), tessel_favourites.cpp (the
// favourites tools, renaming, recently used list) and tessel_catalogue.cpp (the library
// catalogue, its refresh, library downloads and updates, the shown libraries).
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gallery/app/core/launch_markup.h"
#include "gallery/controls/win/display_values.h"
#include "gallery/controls/win/owner_controls.h"
#include "gallery/controls/win/skin_button.h"
#include "gallery/model/catalogue/library_downloads.h"
#include "gallery/model/gallery_tree.h"
#include "gallery/views/win/dwg_list_view.h"
#include "shared/base/gdi_object_win32.h"
#include "shared/framework/dialog.h"
#include "shared/framework/worker.h"

class CTesselDlg : public framework::CDialog,
                   public gallery::CGalleryTreeEvents,
                   private gallery::CLibraryDownloadsView {
 public:
  CTesselDlg();
  ~CTesselDlg() override;

  void SetLaunchParameters(const gallery::LaunchParameters& parameters);

 protected:
  bool OnInitDialog() override;
  void OnCommand(UINT id, UINT notifyCode, HWND control) override;
  void OnClose() override;
  void OnTimer(UINT_PTR id) override;
  bool OnPaint() override;
  bool OnEraseBackground(HDC dc) override;
  bool OnLButtonDown(UINT keys, POINT point) override;
  bool OnCopyData(HWND sender, const COPYDATASTRUCT* data, LRESULT* result) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool PreTranslateMessage(MSG* message) override;

 private:
  enum Mode : int { kNormalMode = 0, kStartMode = 1, kSearchMode = 3 };
  // Clears the finished or failed state of a library task.
  static constexpr UINT_PTR kStatusTimerId = 1001;

  // CGalleryTreeEvents: what the tree asks of the dialog.
  void OnTreeLoaded() override;
  void SetNewFolderEnabled(bool enabled) override;
  void OnFavouritesReloaded() override;
  void OnCategoryReloaded(gallery::GalleryNode* category) override;
  void OnLibraryReloaded(gallery::GalleryNode* library) override;

  // Window and controls (tessel_dlg.cpp).
  void LoadSkin();
  void CreateControls();
  void CreateButton(dx::CSkinButton& button, int id, const wchar_t* text, int left, int top,
                    int right, int bottom, const dx::SkinCell& cell, bool visible);
  void AddToolTip(HWND control);
  void SetToolTip(HWND control, const std::wstring& text);
  void PlaceControl(HWND control, int left, int top, int right, int bottom) const;
  void PlaceGrid(int left, int top, int right, int bottom);
  void ShowControl(HWND control, bool shown) const;
  void ShowGrid(bool shown);
  void ShowFavouritesTools(bool shown);
  void HideCategoryButtons();
  void Repaint(int left, int top, int right, int bottom) const;
  void PaintStatus(HDC dc) const;
  void PaintEmptyState(HDC dc) const;
  void PaintSearchView(HDC dc) const;
  void FullLoad();

  // Sidebar, categories, modes, actions.
  void OnSidebarCommand(UINT id);
  void OnCategoryCommand(UINT id);
  void ClickSidebarButton(dx::CSkinButton& button);
  void ClickCategoryButton(size_t index);
  void FillCategoryButtons(const gallery::GalleryNode& parent);
  void ShowBlocksOf(const std::vector<std::unique_ptr<gallery::GalleryNode>>& blocks);
  dx::CSkinButton* SidebarButtonForId(UINT id);
  dx::CSkinButton* SidebarButtonNamed(const std::u16string& name);
  bool FavouritesSelected() const { return m_selectedButton == &m_favouritesButton; }
  bool RecentlyUsedSelected() const { return m_selectedButton == &m_recentButton; }
  gallery::GalleryNode* Root() const { return m_tree ? m_tree->Root() : nullptr; }
  void RebuildSidebar();
  void OnSelectionChanged(LPARAM index);
  void SetMode(int target);
  void OpenFolderPath();
  void OpenFavourites();
  void OnGalleryAction(WPARAM action, LPARAM argument);
  void OnStartTimer(UINT_PTR id);
  void HideWindow();

  // Catalogue, library downloads and updates, shown libraries (tessel_catalogue.cpp).
  void LoadCatalogueAtStart();
  // Fetches the catalogue on this thread and adds what came to the catalogue held.
  void FetchCatalogueNow();
  void OnLibraryCommand(bool isUpdate);
  void OnDownloadProgress(WPARAM wParam, LPARAM lParam);
  void RefreshUpdateIndicator(LPARAM ownListShown);
  void ApplyShowList();
  void PaintLibraryTask(HDC dc) const;
  bool LibraryTaskRunning() const { return m_downloads && m_downloads->TaskRunning(); }
  bool UpdateAvailable() const { return m_downloads && m_downloads->UpdateAvailable(); }
  void WaitForWorkers();
  // CLibraryDownloadsView: what the download rules ask of the dialog.
  void ShowMessage(const std::u16string& text) override;
  bool StartLibraryWorker(const gallery::LibraryTask& task) override;
  bool LibraryWorkerExists() const override;
  void PostUpdateIndicator() override;
  void ShowProgressBar(bool shown) override;
  void SetProgressBar(int percent) override;
  void ShowUpdateButton(bool shown) override;
  void RepaintTaskLine() override;
  void StartStatusTimer() override;
  void StopStatusTimer() override;
  void ReloadLibrary(const std::u16string& libraryPath) override;

  // Host link (tessel_host_link.cpp).
  void OnHostCommand(WPARAM command, LPARAM argument);
  bool IsHostHandle(LPARAM argument) const;
  bool HasHost() const;
  void InsertBlock(int index);
  int AskHost(LPARAM request);

  // Favourites and recently used (tessel_favourites.cpp).
  void OnFavouritesTool(UINT id);
  void AddBlocks();
  void NewFavouritesFolder();
  void DeleteSelectedBlock();
  void ShareFavourites();
  void RenameFavouritesFolder(LPARAM button);
  void RenameFavouriteBlock(int index);
  gallery::GalleryNode* CurrentFolder() const;
  void SaveRecentlyUsed();
  void ReportState(HWND receiver) const;

  // Launch members, filled before the dialog is created.
  HWND m_hHostWnd = nullptr;
  std::u16string m_strOper;
  std::u16string m_strClass;
  std::u16string m_strSearch;

  dx::CDisplayValues m_display;
  base::CBitmap m_background;  // the skin's main picture at its own size
  std::unique_ptr<gallery::CGalleryTree> m_tree;
  HICON m_icon = nullptr;
  HWND m_toolTips = nullptr;

  dx::CSkinButton m_closeButton{m_display, 3};
  dx::CSkinButton m_recentButton{m_display, 1};
  dx::CSkinButton m_favouritesButton{m_display, 1};
  dx::CSkinButton m_addLibraryButton{m_display, 1};
  std::array<std::unique_ptr<dx::CSkinButton>, 9> m_libraryButtons;
  std::array<std::unique_ptr<dx::CSubclassButton>, 18> m_categoryButtons;
  std::array<std::u16string, 18> m_categoryPaths;
  dx::CSkinButton m_addBlockTool{m_display, 4};
  dx::CSkinButton m_newFolderTool{m_display, 4};
  dx::CSkinButton m_deleteBlockTool{m_display, 4};
  dx::CSkinButton m_shareTool{m_display, 4};
  dx::CSkinButton m_emptyFolderAddButton{m_display, 5};
  dx::CSkinButton m_downloadButton{m_display, 5};
  dx::CSkinButton m_updateButton{m_display, 8};
  dx::CSkinButton m_requestBlocksButton{m_display, 8};
  dx::CSkinButton m_searchClearButton{m_display, 2};
  dx::CSkinButton m_searchButton{m_display, 6};
  dx::CSkinButton m_backButton{m_display, 7};
  dx::CSkinButton m_localTab{m_display, 9};
  dx::CSkinButton m_onlineTab{m_display, 10};
  dx::CSkinButton m_searchOnlineButton{m_display, 6};
  HWND m_searchBox = nullptr;
  dx::CProgressCtrlOwner m_progress{m_display};
  dx::CDWGListView m_grid{m_display};
  // The four button lists.
  std::vector<dx::CSkinButton*> m_favouritesTools;
  std::vector<dx::CSkinButton*> m_searchButtons;

  int m_mode = kStartMode;
  std::u16string m_currentPath;
  std::u16string m_selectedName;
  std::u16string m_pendingPath;
  bool m_forceReselect = false;
  std::vector<gallery::GalleryNode*> m_shownItems;
  std::vector<gallery::GalleryNode*> m_localResults;
  size_t m_shownCount = 0;
  dx::CSkinButton* m_selectedButton = nullptr;
  int m_selectedCategory = -1;  // index into the category buttons
  int m_searchState = 0;
  bool m_noSearchYet = false;
  bool m_bReady = false;
  int m_nUserId = -1;
  bool m_newFolderEnabled = true;
  // The catalogue and the library task; made with the tree's root in OnInitDialog.
  std::unique_ptr<gallery::CLibraryDownloads> m_downloads;
  std::u16string m_serviceUrl;
  framework::CWorkerThread m_catalogueRefresh;
  framework::CWorkerThread m_libraryWorker;
  bool m_catalogueRefreshStarted = false;
  // For the state report: the bar's positions during the last library task and the last
  // message box text.
  std::vector<int> m_progressTrace;
  std::u16string m_lastMessage;
  DWORD m_lastSidebarClick = 0;
  DWORD m_lastCategoryClick = 0;
  int m_startCategoryTries = 0;
  int m_startSearchTries = 0;
};
