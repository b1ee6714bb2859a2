// The folder drop-down list, the rounded progress bar and the scroll bar
// overlay of the gallery.
#pragma once

#include <windows.h>

#include "gallery/controls/control_rules.h"
#include "gallery/controls/win/display_values.h"
#include "shared/framework/control.h"

namespace dx {

// A hidden drop-down list that its owner opens from a box it paints itself.
// Picking an item remembers it, posts gallery::WM_DIALOG_NOTIFY (2, 0) to the
// parent and hides the list again.
class ShareSelComboBox : public framework::CSubclassWnd {
 public:
  // The display must outlive the list.
  explicit ShareSelComboBox(const CDisplayValues& display) : m_display(display) {}
  // Creates the list (owner-drawn with strings, vertical scroll bar, hidden);
  // the position it gives is in logical units.
  bool Create(HWND parent, const framework::ControlSpec& spec);
  int ChosenIndex() const { return m_chosen; }

  bool OnReflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void DrawItem(const DRAWITEMSTRUCT& item) const;
  const CDisplayValues& m_display;
  int m_chosen = 0;
};

// A progress bar drawn as two rounded bars: the track over the whole control
// and the bar up to position / maximum of its width.
class CProgressCtrlOwner : public framework::CSubclassWnd {
 public:
  // The display must outlive the bar.
  explicit CProgressCtrlOwner(const CDisplayValues& display) : m_display(display) {}
  // A static control in logical units.
  bool Create(HWND parent, const framework::ControlSpec& spec);
  // 0 on success; -1 (nothing changes) when the value lies outside the range.
  int SetPos(int value);
  CProgressModel& Model() { return m_model; }

  COLORREF barColour = RGB(41, 117, 230);
  COLORREF trackColour = RGB(242, 243, 245);
  COLORREF borderColour = RGB(193, 193, 194);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc) const;
  const CDisplayValues& m_display;
  CProgressModel m_model;
};

// Bitmaps painted over a list's vertical scroll bar. The overlay is a static
// control beside the list (a child of the list's parent), so mouse input
// falls through it to the real scroll bar.
class CScrollBarEx : public framework::CSubclassWnd {
 public:
  bool Attach(HWND target);
  // Moves the overlay over the target's scroll bar and repaints it; called
  // after every paint of the target.
  void Update();
  HWND Target() const { return m_target; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool BarInParent(RECT& bar) const;
  void Paint(HDC dc) const;
  HWND m_target = nullptr;
};

}  // namespace dx
