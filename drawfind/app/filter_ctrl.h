#pragma once
// The result filter panel: its 18 controls, their defaults, and moving
// them as one group.
#include <windows.h>

#include "drawfind/search/result_filter.h"

class CFilterCtrl {
 public:
  static constexpr int kControlCount = 18;

  // Fills the drop-down lists, sets the defaults, hides every control.
  void Create(HWND dialog);
  void Show(bool visible);
  // Shifts the group so that the filter button is centred in `clientWidth`.
  void Place(int clientWidth);
  // Enables each group's controls when its check box is checked.
  void SyncEnabledGroups();
  // The panel's settings as the result filter takes them.
  drawfind::CFilterSettings ReadSettings() const;

 private:
  HWND m_dialog = nullptr;
  HWND m_controls[kControlCount] = {};
  POINT m_templatePlaces[kControlCount] = {};  // client positions at creation
};
