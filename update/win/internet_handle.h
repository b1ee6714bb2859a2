#pragma once
// Owns one WinINet handle and closes it on every path out of a transfer.
#include <windows.h>
#include <wininet.h>

namespace update {

class CInternetHandle {
 public:
  explicit CInternetHandle(HINTERNET handle = nullptr) : m_handle(handle) {}
  ~CInternetHandle() {
    if (m_handle) InternetCloseHandle(m_handle);
  }
  CInternetHandle(const CInternetHandle&) = delete;
  CInternetHandle& operator=(const CInternetHandle&) = delete;
  HINTERNET Get() const { return m_handle; }
  void Reset(HINTERNET handle) {
    if (m_handle) InternetCloseHandle(m_handle);
    m_handle = handle;
  }
  // For a handle that was closed elsewhere (closing a session closes what it opened).
  void Forget() { m_handle = nullptr; }

 private:
  HINTERNET m_handle;
};

}  // namespace update
