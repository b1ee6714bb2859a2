// CTesselDlg: the gallery's main dialog (template 102). It owns the launch
// parameters and every piece of gallery state for its whole life.
//
// So far it shows the frame of the window and loads the category tree; the
// sidebar, category buttons, grid and search view come with the main dialog
// work, which fills in the CGalleryTreeEvents seam below.
#pragma once

#include <windows.h>

#include <memory>

#include "gallery/app/core/launch_markup.h"
#include "gallery/controls/win/display_values.h"
#include "gallery/model/gallery_tree.h"
#include "shared/framework/dialog.h"

class CTesselDlg : public framework::CDialog, public gallery::CGalleryTreeEvents {
 public:
  CTesselDlg();
  ~CTesselDlg() override;

  void SetLaunchParameters(const gallery::LaunchParameters& parameters);

 protected:
  bool OnInitDialog() override;
  bool OnPaint() override;
  bool OnEraseBackground(HDC dc) override;
  bool OnLButtonDown(UINT keys, POINT point) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool PreTranslateMessage(MSG* message) override;

 private:
  // CGalleryTreeEvents: what the tree asks of the dialog.
  void OnTreeLoaded() override;
  void SetNewFolderEnabled(bool enabled) override;
  void OnFavouritesReloaded() override;
  void OnCategoryReloaded(gallery::GalleryNode* category) override;
  void OnLibraryReloaded(gallery::GalleryNode* library) override;

  void OnGalleryAction(WPARAM action, LPARAM argument);
  void ReportState(HWND receiver) const;

  // Launch members, filled before the dialog is created.
  HWND m_hHostWnd = nullptr;
  std::u16string m_strOper;
  std::u16string m_strClass;
  std::u16string m_strSearch;

  int m_mode = 1;
  bool m_bReady = false;
  int m_nUserId = -1;
  bool m_newFolderEnabled = true;
  bool m_catalogueRefreshWanted = true;  // "RequestNetwork"; the refresh comes with the catalogue
  dx::CDisplayValues m_display;
  std::unique_ptr<gallery::CGalleryTree> m_tree;
  HICON m_icon = nullptr;
};
