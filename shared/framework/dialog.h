// CDialog: a dialog made from a resource template, modal or modeless.
//
// Messages arrive in one switch (Dispatch in dialog.cpp) that calls the
// virtual handlers below; override the ones you need. Messages without a
// handler of their own (the program's private messages, WM_COPYDATA's
// relatives...) go to OnMessage, which a derived dialog writes as a switch or
// a table over the message number.
//
// Modal runs use the framework's own loop (not DialogBox), so that
// PreTranslateMessage sees every message for the dialog and its controls
// before IsDialogMessage does (keyboard shortcuts, tool tips). A WM_QUIT
// arriving during a modal run ends the run (result -1) and is posted again so
// that enclosing loops end too.
//
// Notifications from controls that are framework objects (CSubclassWnd) are
// first offered to the control's OnReflect.
//
// Visibility: a dialog shows itself when its template has WS_VISIBLE; an
// invisible template stays hidden during its modal run.
#pragma once

#include <windows.h>

#include "shared/framework/window.h"

namespace framework {

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, HWND parent = nullptr);
  ~CDialog() override;

  // Creates the dialog, runs it until EndDialog and destroys it; returns the
  // value given to EndDialog, or -1 when it could not be created or a quit
  // message ended the run.
  INT_PTR DoModal();
  // Creates the dialog without running it; messages reach it through any
  // framework message loop (CApp::Run or another dialog's modal run).
  bool CreateModeless();
  // Modal: ends the run with this result. Modeless: destroys the window.
  void EndDialog(INT_PTR result);
  bool IsModalRunning() const { return m_modalRunning; }

  void SetParentWindow(HWND parent) { m_parent = parent; }
  UINT TemplateId() const { return m_templateId; }

  // Gives the framework dialog owning 'message' (its window or a child's) a
  // chance at it: PreTranslateMessage, then IsDialogMessage. Loops call this
  // before translating and dispatching; true means the message is consumed.
  static bool RouteMessage(MSG* message);

 protected:
  // Return true to let the system put the focus on the first control.
  virtual bool OnInitDialog() { return true; }
  // Default: IDOK -> OnOK, IDCANCEL -> OnCancel.
  virtual void OnCommand(UINT id, UINT notifyCode, HWND control);
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // Default: OnCancel, as a dialog's close box does.
  virtual void OnClose() { OnCancel(); }
  virtual void OnDestroy() {}
  virtual void OnTimer(UINT_PTR id) { (void)id; }
  // Return false to let the system paint (then nothing is drawn here).
  virtual bool OnPaint() { return false; }
  virtual bool OnEraseBackground(HDC dc) {
    (void)dc;
    return false;
  }
  virtual bool OnNotify(NMHDR* header, LRESULT* result) {
    (void)header;
    (void)result;
    return false;
  }
  virtual bool OnDrawItem(UINT id, DRAWITEMSTRUCT* item) {
    (void)id;
    (void)item;
    return false;
  }
  virtual bool OnCopyData(HWND sender, const COPYDATASTRUCT* data, LRESULT* result) {
    (void)sender;
    (void)data;
    (void)result;
    return false;
  }
  virtual bool OnLButtonDown(UINT keys, POINT point) {
    (void)keys;
    (void)point;
    return false;
  }
  // Any other message. Return true when handled, with the result in *result.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    (void)message;
    (void)wParam;
    (void)lParam;
    (void)result;
    return false;
  }
  // Sees messages for this dialog and its controls before the dialog manager;
  // return true to consume one.
  virtual bool PreTranslateMessage(MSG* message) {
    (void)message;
    return false;
  }

  HWND ParentWindow() const { return m_parent; }

 private:
  static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Returns true when handled; *result is then the message result.
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  static bool ReflectToControl(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT* result);
  HWND Build();

  UINT m_templateId;
  HWND m_parent;
  bool m_modal = false;
  bool m_modalRunning = false;
  INT_PTR m_result = -1;
};

}  // namespace framework
