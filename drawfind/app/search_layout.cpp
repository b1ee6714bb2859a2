/*
 * Computes the rectangles of the search row, the result list and the directory panel for a client
 * width. The row moves down by a fixed amount when a panel is open above it. It also computes the
 * shift that centres the filter button.
 */
#include "drawfind/app/search_layout.h"

namespace {

// Top of the search row: 170 below the directory panel, 145 below the filter panel, 2 with no
// panel.
int SearchRowTop(CPanelState panel) {
  switch (panel) {
    case CPanelState::kDirectory:
      return 170;
    case CPanelState::kFilter:
      return 145;
    case CPanelState::kNone:
      break;
  }
  return 2;
}

}  // namespace

CSearchLayout ComputeSearchLayout(int clientWidth, int labelWidth, int statusTop,
                                  CPanelState panel) {
  const int w = labelWidth;
  // The name box gets 70% of what is left after two label widths; for example width 1000 and label
  // 60 give 0.7 × 880 = 616.
  const int nameWidth = static_cast<int>(0.7 * (clientWidth - 2 * w));
  const int top = SearchRowTop(panel);
  const int rightColumn = 3 + 2 * w + nameWidth;

  CSearchLayout layout;
  layout.nameLabel = {3, top + 3, w, 16};
  layout.nameBox = {3 + w, top, nameWidth, 20};
  layout.extensionLabel = {3 + w + nameWidth, top + 3, w, 16};
  layout.searchButton = {3 + w + nameWidth, top, w, 20};
  layout.extensionBox = {rightColumn, top, clientWidth - rightColumn, 20};
  layout.typeGroup = {rightColumn, top, clientWidth - rightColumn, 19};
  layout.resultList = {0, top + 22, clientWidth, statusTop - (top + 22)};
  // The directory list sits above the search row with its buttons beneath it.
  layout.directoryButtonsTop = top - 27;
  // Leaves a 25-pixel strip right of the list, so its right edge is clientWidth − 25.
  layout.directoryList = {3, 3, clientWidth - 25 - 3, layout.directoryButtonsTop - 3 - 3};
  return layout;
}

int FilterPanelShift(int clientWidth, int buttonX, int buttonWidth) {
  // For example client 1000, button at 100 and 300 wide: (1000 − 300) / 2 − 100 = 250.
  return (clientWidth - buttonWidth) / 2 - buttonX;
}
