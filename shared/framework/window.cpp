/*
 * Links framework objects to their windows through a window property that holds the object
 * pointer, and wraps the text, timer and message calls for the held handle. FromHandle finds an
 * object only between its Bind and its Unbind.
 */
#include "shared/framework/window.h"

#include <vector>

namespace framework {
namespace {
// Window property that carries the framework object of a window.
constexpr wchar_t kObjectProperty[] = L"DraftixFrameworkObject";
}  // namespace

CWnd* CWnd::FromHandle(HWND window) {
  if (window == nullptr) return nullptr;
  return static_cast<CWnd*>(::GetPropW(window, kObjectProperty));
}

void CWnd::Bind(HWND window) {
  m_hWnd = window;
  ::SetPropW(window, kObjectProperty, this);
}

void CWnd::Unbind() {
  if (m_hWnd != nullptr) ::RemovePropW(m_hWnd, kObjectProperty);
  m_hWnd = nullptr;
}

std::wstring CWnd::GetText() const {
  int length = ::GetWindowTextLengthW(m_hWnd);
  if (length <= 0) return std::wstring();
  // The buffer has one extra slot for the terminating null. For "Hello" the length is 5, the
  // buffer 6, and 5 units are copied.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  int copied = ::GetWindowTextW(m_hWnd, buffer.data(), length + 1);
  // Uses the copied count rather than the requested length, so a shorter copy adds no trailing
  // nulls.
  return std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

void CWnd::SetText(const std::wstring& text) const {
  ::SetWindowTextW(m_hWnd, text.c_str());
}

bool CWnd::StartTimer(UINT_PTR id, UINT milliseconds) const {
  return ::SetTimer(m_hWnd, id, milliseconds, nullptr) != 0;
}

bool CWnd::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
  return m_hWnd != nullptr && ::PostMessageW(m_hWnd, message, wParam, lParam) != FALSE;
}

LRESULT CWnd::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

}  // namespace framework
