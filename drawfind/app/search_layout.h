#pragma once
// Where the search row, the result list and the panels go for a client size.
// Pure arithmetic, so the rules can be checked without a window.

struct CLayoutRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const CLayoutRect&) const = default;
};

enum class CPanelState { kNone, kDirectory, kFilter };

struct CSearchLayout {
  CLayoutRect nameLabel, nameBox, extensionLabel, searchButton, extensionBox, typeGroup;
  CLayoutRect resultList;
  CLayoutRect directoryList;  // meaningful when the directory panel is shown
  int directoryButtonsTop = 0;
};

// `labelWidth` is the width of the extension label; `statusTop` the top of
// the status bar (the result list ends there).
CSearchLayout ComputeSearchLayout(int clientWidth, int labelWidth, int statusTop,
                                  CPanelState panel);

// Horizontal shift that centres the filter button (at `buttonX`, `buttonWidth`
// in template placement) in a client area of `clientWidth`.
int FilterPanelShift(int clientWidth, int buttonX, int buttonWidth);
