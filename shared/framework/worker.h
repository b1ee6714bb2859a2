// Worker threads and the one way they talk to windows.
//
// Windows belong to the user interface thread. A worker reports only by
// posting messages that carry plain numbers (PostToWindow); it never calls
// into a window object. CWorkerThread runs one function on a new thread and
// keeps its handle so the owner can ask whether it still runs or wait for it.
#pragma once

#include <windows.h>

#include <functional>

namespace framework {

// Posts a message to a window from any thread; false when the window is gone
// or the queue refused it.
bool PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class CWorkerThread {
 public:
  CWorkerThread() = default;
  // Does not wait: a thread still running at destruction runs to its end on
  // its own (it owns its function object).
  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Starts work on a new thread; false when one is still running or the
  // system refused.
  bool Start(std::function<void()> work);
  bool IsRunning() const;
  // Waits up to the given time; true when the thread has ended.
  bool Wait(DWORD milliseconds) const;
  HANDLE Handle() const { return m_thread; }

 private:
  void CloseThread();
  HANDLE m_thread = nullptr;
};

}  // namespace framework
