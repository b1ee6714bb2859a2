/*
 * Runs resource-template dialogs bound to CDialog objects. The object's address is passed as
 * creation data and kept in DWLP_USER, and StaticDialogProc uses it to hand messages to Dispatch
 * and the virtual handlers. DoModal disables the owner, creates the window and runs its own
 * GetMessage loop. The loop stops when EndDialog or the window's destruction clears
 * m_modalRunning; DoModal then re-enables the owner and destroys the window. RouteMessage lets any
 * loop give the dialog at a message's root window the first look.
 */
#include "shared/framework/dialog.h"

#include <windowsx.h>

#include "shared/framework/control.h"

namespace framework {

CDialog::CDialog(UINT templateId, HWND parent) : m_templateId(templateId), m_parent(parent) {}

CDialog::~CDialog() {
  // A dialog object must outlive its window; destroy a leftover one so no
  // message reaches a deleted object.
  if (m_hWnd != nullptr) {
    // Unbinding and clearing DWLP_USER first means the destroy messages that follow find no object
    // to call.
    HWND window = m_hWnd;
    Unbind();
    ::SetWindowLongPtrW(window, DWLP_USER, 0);
    ::DestroyWindow(window);
  }
}

HWND CDialog::Build() {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  return ::CreateDialogParamW(instance, MAKEINTRESOURCEW(m_templateId), m_parent, StaticDialogProc,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR CDialog::DoModal() {
  if (m_hWnd != nullptr) return -1;
  m_modal = true;
  m_result = -1;
  m_modalRunning = true;
  HWND owner = m_parent;
  // The owner is re-enabled afterwards only if this run was the one that disabled it.
  bool ownerWasEnabled = owner != nullptr && ::IsWindowEnabled(owner);
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  if (Build() == nullptr) {
    m_modalRunning = false;
    if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
    m_modal = false;
    return -1;
  }
  MSG message;
  // EndDialog and WM_NCDESTROY clear the flag, but the loop checks it only after GetMessage
  // returns. That is why EndDialog posts WM_NULL.
  while (m_modalRunning) {
    BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // Quit during the run: end it and let the outer loops see the quit.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      m_result = -1;
      break;
    }
    if (got == -1) break;
    if (RouteMessage(&message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  m_modalRunning = false;
  if (ownerWasEnabled) {
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
  }
  // The window can already be gone if it was destroyed during the run. Otherwise it is destroyed
  // here, after all handlers have returned.
  if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
  m_modal = false;
  return m_result;
}

bool CDialog::CreateModeless() {
  if (m_hWnd != nullptr) return false;
  m_modal = false;
  return Build() != nullptr;
}

// In a modal run this only stores the result and hides the window; DoModal destroys it after its
// loop.
void CDialog::EndDialog(INT_PTR result) {
  if (m_modal) {
    m_result = result;
    m_modalRunning = false;
    if (m_hWnd != nullptr) {
      ::ShowWindow(m_hWnd, SW_HIDE);
      ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wakes the modal loop
    }
  } else if (m_hWnd != nullptr) {
    ::DestroyWindow(m_hWnd);
  }
}

bool CDialog::RouteMessage(MSG* message) {
  // Thread messages without a window, and windows whose top-level ancestor is not a CDialog, go on
  // to normal translation.
  if (message->hwnd == nullptr) return false;
  HWND root = ::GetAncestor(message->hwnd, GA_ROOT);
  auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandle(root));
  if (dialog == nullptr) return false;
  if (dialog->PreTranslateMessage(message)) return true;
  return ::IsDialogMessageW(root, message) != FALSE;
}

void CDialog::OnCommand(UINT id, UINT, HWND) {
  if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  }
}

bool CDialog::ReflectToControl(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT* result) {
  auto* target = dynamic_cast<CSubclassWnd*>(CWnd::FromHandle(control));
  return target != nullptr && target->OnReflect(message, wParam, lParam, result);
}

bool CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_COMMAND: {
      HWND control = reinterpret_cast<HWND>(lParam);
      if (control != nullptr && ReflectToControl(control, message, wParam, lParam, result)) {
        return true;
      }
      // A command the control object did not take reaches OnCommand and always counts as handled.
      // This includes menu and accelerator commands, which carry no control handle.
      OnCommand(LOWORD(wParam), HIWORD(wParam), control);
      return true;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (ReflectToControl(header->hwndFrom, message, wParam, lParam, result)) return true;
      return OnNotify(header, result);
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      // Menu items have no control window, so only control draw requests are reflected. A handled
      // OnDrawItem reports TRUE, as WM_DRAWITEM requires.
      if (item->CtlType != ODT_MENU &&
          ReflectToControl(item->hwndItem, message, wParam, lParam, result)) {
        return true;
      }
      if (!OnDrawItem(static_cast<UINT>(wParam), item)) return false;
      *result = TRUE;
      return true;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // WM_MEASUREITEM carries no window handle, so the control is found by its id.
      return item->CtlType != ODT_MENU &&
             ReflectToControl(::GetDlgItem(m_hWnd, static_cast<int>(item->CtlID)), message, wParam,
                              lParam, result);
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
      if (ReflectToControl(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result)) {
        return true;
      }
      return OnMessage(message, wParam, lParam, result);
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      return true;
    case WM_PAINT:
      return OnPaint();
    case WM_ERASEBKGND:
      if (!OnEraseBackground(reinterpret_cast<HDC>(wParam))) return false;
      *result = TRUE;
      return true;
    case WM_CLOSE:
      OnClose();
      return true;
    case WM_COPYDATA:
      return OnCopyData(reinterpret_cast<HWND>(wParam),
                        reinterpret_cast<const COPYDATASTRUCT*>(lParam), result);
    case WM_LBUTTONDOWN:
      return OnLButtonDown(static_cast<UINT>(wParam),
                           POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    default:
      return OnMessage(message, wParam, lParam, result);
  }
}

INT_PTR CALLBACK CDialog::StaticDialogProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  // WM_INITDIALOG is the first message that carries the creation data. Messages before it find no
  // object in DWLP_USER and are left to the system.
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CDialog*>(lParam);
    ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->Bind(window);
    return self->OnInitDialog() ? TRUE : FALSE;
  }
  auto* self = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
  if (self == nullptr) return FALSE;
  if (message == WM_DESTROY) {
    self->OnDestroy();
    return FALSE;
  }
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, DWLP_USER, 0);
    self->Unbind();
    // If the window is destroyed during a modal run, for example by DestroyWindow in a handler,
    // the loop stops as well.
    if (self->m_modal) self->m_modalRunning = false;
    return FALSE;
  }
  LRESULT result = 0;
  // An unhandled message returns FALSE so the dialog manager's default processing runs.
  if (!self->Dispatch(message, wParam, lParam, &result)) return FALSE;
  switch (message) {
    // These return their value directly instead of through DWLP_MSGRESULT.
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORDLG:
    case WM_QUERYDRAGICON:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return static_cast<INT_PTR>(result);
    default:
      ::SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
      return TRUE;
  }
}

}  // namespace framework
