/*
 * One mutex guards all of this state. Request sets the flag, runs any registered abort action once
 * and wakes WaitFor. Commit refuses later requests and is itself refused once a request has been
 * made. SetAbort registers an action only before a request, and ClearAbort reports whether that
 * action ran.
 */
#include "update/core/cancellation.h"

#include <utility>

namespace update {

bool CCancellation::Request() {
  std::unique_lock<std::mutex> lock(m_lock);
  // After Commit a request is refused and returns false.
  if (m_committed) return false;
  if (!m_requested) {
    m_requested = true;
    if (m_abort) {
      // Under the lock, so that the worker cannot end the registration (and close what the
      // action closes) at the same time.
      std::exchange(m_abort, nullptr)();
      m_aborted = true;
    }
    m_changed.notify_all();
  }
  return true;
}

bool CCancellation::Requested() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_requested;
}

bool CCancellation::SetAbort(std::function<void()> abort) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_requested) return false;
  m_abort = std::move(abort);
  m_aborted = false;
  return true;
}

bool CCancellation::ClearAbort() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_abort = nullptr;
  // m_aborted is reset here, so a second ClearAbort returns false.
  return std::exchange(m_aborted, false);
}

bool CCancellation::Commit() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_requested) return false;
  m_committed = true;
  return true;
}

bool CCancellation::WaitFor(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(m_lock);
  // Wakes on a request or after the duration, and returns whether a request has been made.
  return m_changed.wait_for(lock, duration, [this] { return m_requested; });
}

}  // namespace update
