// CSearchListCtrl: the list of online search results (control 1007 of the main dialog). A
// virtual list whose rows the main dialog draws (DrawSearchResultRow); the control finds the
// row and the row button under the mouse and sends the main dialog gallery actions: 9 for
// each row of a cache hint, 10 for a press on a row's first button, 11 for a press on its
// second button or a double-click on its picture and name.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string_view>

#include "gallery/controls/win/display_values.h"
#include "gallery/controls/win/owner_controls.h"
#include "shared/framework/control.h"

namespace dx {

class CSearchListCtrl : public framework::CSubclassWnd {
 public:
  // The display must outlive the list.
  explicit CSearchListCtrl(const CDisplayValues& display) : m_display(display) {}
  ~CSearchListCtrl() override;

  // A child of `parent` at the pixel rectangle: one column "名称" 595 logical pixels wide,
  // rows 60 logical pixels (and one) high, full-row selection, double buffering.
  bool Create(HWND parent, int id, const RECT& area);
  // Empties the list and gives it `count` empty rows.
  void SetRowCount(int count);
  void RedrawRow(int row) const;

  int HotRow() const { return m_hotRow; }
  int HotButton() const { return m_hotButton; }
  CScrollBarEx& Overlay() { return m_overlay; }

  bool OnReflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The row at a point and the button of it under the point (0 none, 1, 2); -1 for no row.
  int HitTest(POINT point, int* button) const;
  void TrackHot(POINT point);
  void SendAction(WPARAM action, int row) const;

  const CDisplayValues& m_display;
  HIMAGELIST m_rowHeight = nullptr;  // a 1-pixel-wide image list: only sets the row height
  CScrollBarEx m_overlay;
  int m_hotRow = -1;
  int m_hotButton = 0;
  bool m_tracking = false;
};

// What one row shows; the strings stay the caller's.
struct SearchRowLook {
  std::u16string_view name;
  std::u16string_view library;
  std::u16string_view category;
  int32_t state = 0;
  int32_t progress = 0;
  HBITMAP picture = nullptr;  // null: the shared no-preview picture
  bool selected = false;
  int hoveredButton = 0;  // 0 none, 1 first, 2 second
};

// Draws one result row into `row` (the row's rectangle in `dc`).
void DrawSearchResultRow(HDC dc, const RECT& row, const SearchRowLook& look,
                         const CDisplayValues& display);

}  // namespace dx
