// CWnd: a thin holder of a window handle with the few helpers every window of
// the programs needs. It does not own the window: dialogs and subclassed
// controls (derived classes) decide when their window is destroyed.
//
// Every framework window (dialog or subclassed control) can be found again
// from its handle with CWnd::FromHandle, which is how notifications of a
// control are reflected back to the control's own object.
#pragma once

#include <windows.h>

#include <string>

namespace framework {

class CWnd {
 public:
  CWnd() = default;
  explicit CWnd(HWND window) : m_hWnd(window) {}
  virtual ~CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND Handle() const { return m_hWnd; }
  bool Exists() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd); }

  // The framework object attached to a window, or null for foreign windows.
  static CWnd* FromHandle(HWND window);

  std::wstring GetText() const;
  void SetText(const std::wstring& text) const;
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
  void Show(int command) const { ::ShowWindow(m_hWnd, command); }
  bool IsVisible() const { return ::IsWindowVisible(m_hWnd) != FALSE; }
  void Enable(bool enable) const { ::EnableWindow(m_hWnd, enable ? TRUE : FALSE); }
  void Invalidate(const RECT* area = nullptr) const { ::InvalidateRect(m_hWnd, area, FALSE); }

  // Timers deliver WM_TIMER to this window (OnTimer of a dialog).
  bool StartTimer(UINT_PTR id, UINT milliseconds) const;
  void StopTimer(UINT_PTR id) const { ::KillTimer(m_hWnd, id); }

  // Post from this thread or any other; false when the window is gone.
  bool Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

 protected:
  // Binds this object to its window so FromHandle finds it.
  void Bind(HWND window);
  void Unbind();

  HWND m_hWnd = nullptr;
};

}  // namespace framework
