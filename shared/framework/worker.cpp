/*
 * Runs one function object on a new thread for each Start and keeps the thread handle for status
 * checks and waits. Start moves the function to the heap and hands it to the thread entry, which
 * deletes it after the work returns. If thread creation fails, Start deletes it instead.
 */
#include "shared/framework/worker.h"

#include <process.h>

#include <memory>

namespace framework {
namespace {
unsigned __stdcall RunWork(void* argument) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(argument));
  (*work)();
  return 0;
}
}  // namespace

bool PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return window != nullptr && ::IsWindow(window) &&
         ::PostMessageW(window, message, wParam, lParam) != FALSE;
}

CWorkerThread::~CWorkerThread() {
  CloseThread();
}

void CWorkerThread::CloseThread() {
  if (m_thread != nullptr) ::CloseHandle(m_thread);
  m_thread = nullptr;
}

bool CWorkerThread::Start(std::function<void()> work) {
  if (IsRunning()) return false;
  // Closes the handle of an earlier thread that has already finished before a new one replaces it.
  CloseThread();
  auto* owned = new std::function<void()>(std::move(work));
  uintptr_t thread = ::_beginthreadex(nullptr, 0, RunWork, owned, 0, nullptr);
  if (thread == 0) {
    delete owned;
    return false;
  }
  m_thread = reinterpret_cast<HANDLE>(thread);
  return true;
}

bool CWorkerThread::IsRunning() const {
  return m_thread != nullptr && ::WaitForSingleObject(m_thread, 0) == WAIT_TIMEOUT;
}

bool CWorkerThread::Wait(DWORD milliseconds) const {
  return m_thread == nullptr || ::WaitForSingleObject(m_thread, milliseconds) == WAIT_OBJECT_0;
}

}  // namespace framework
