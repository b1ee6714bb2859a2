#pragma once
// Owns one WinINet handle and closes it on every path out of a transfer.
#include <windows.h>
#include <wininet.h>

namespace update {

class CInternetHandle {
 public:
  explicit CInternetHandle(HINTERNET handle) : m_handle(handle) {}
  ~CInternetHandle() {
    if (m_handle) InternetCloseHandle(m_handle);
  }
  CInternetHandle(const CInternetHandle&) = delete;
  CInternetHandle& operator=(const CInternetHandle&) = delete;
  HINTERNET get() const { return m_handle; }

 private:
  HINTERNET m_handle;
};

}  // namespace update
