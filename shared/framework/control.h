// CSubclassWnd: a control whose messages pass through this object first,
// for owner-drawn and otherwise customised controls.
//
// Two ways to get one:
//   - Create(parent, spec): make a new child control from a plain ControlSpec
//     (position in logical units, multiplied by the scale factor given);
//   - Subclass(window) / SubclassItem(dialog, id): take over an existing
//     control, e.g. one from a dialog template.
// Override WindowProc for the control's own messages (call DefaultProc for
// the original behaviour) and OnReflect for the notifications the parent
// receives about this control (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM,
// WM_MEASUREITEM, WM_CTLCOLOR*): CDialog hands them to the control first.
// The control is unsubclassed automatically when its window is destroyed.
#pragma once

#include <windows.h>

#include <string>

#include "shared/framework/window.h"

namespace framework {

// Creation arguments of a child control. Coordinates are logical units; they
// are multiplied by the scale factor passed to Create and truncated.
struct ControlSpec {
  const wchar_t* className = L"BUTTON";
  std::wstring text;
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD exStyle = 0;
  int id = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class CSubclassWnd : public CWnd {
 public:
  CSubclassWnd() = default;
  ~CSubclassWnd() override;

  bool Create(HWND parent, const ControlSpec& spec, float scale = 1.0f);
  bool Subclass(HWND window);
  bool SubclassItem(HWND dialog, int id) { return Subclass(::GetDlgItem(dialog, id)); }
  void Unsubclass();
  // Destroys the control window (if any) and detaches from it.
  void Destroy();

  // Notification about this control sent to its parent. Return true when
  // handled, with the message result in *result.
  virtual bool OnReflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR refData);
};

}  // namespace framework
