#pragma once
// The one thing the window and the download worker share: whether the window asked the worker
// to stop. Until the worker commits to the installation the request is granted (the worker
// stops at its next step, or at once when it has registered how to cut a blocking transfer);
// from then on it is refused, so the window knows whether to wait for a clean stop or to keep
// the close from happening.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace update {

class CCancellation {
 public:
  // Window side. True when the work will stop; false once it has committed.
  bool Request();

  // Worker side.
  bool Requested() const;
  // An action that makes the blocking call in progress return (such as closing its handle);
  // it runs at most once, on the requesting thread. False, and nothing registered, when a
  // request came first.
  bool SetAbort(std::function<void()> abort);
  // Ends the registration; true when the action ran (its effect must not be repeated).
  bool ClearAbort();
  // From here on requests are refused; false when one came first.
  bool Commit();
  // Waits up to `duration`; true when a request came meanwhile (or before).
  bool WaitFor(std::chrono::milliseconds duration);

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_requested = false;
  bool m_committed = false;
  bool m_aborted = false;
  std::function<void()> m_abort;
};

}  // namespace update
