/*
 * Ties a control window to its CSubclassWnd object through the common-controls subclass mechanism,
 * using one fixed id with the object's address as reference data. SubclassProc passes every
 * message to the object's virtual WindowProc. On WM_NCDESTROY the object detaches, so its handle
 * becomes null once the window is gone.
 */
#include "shared/framework/control.h"

#include <commctrl.h>

#include "shared/framework/placement.h"

namespace framework {
namespace {
constexpr UINT_PTR kSubclassId = 0x44584657;  // any fixed id; one subclass per window
}

CSubclassWnd::~CSubclassWnd() {
  Unsubclass();
}

bool CSubclassWnd::Create(HWND parent, const ControlSpec& spec, float scale) {
  HWND window = ::CreateWindowExW(
      spec.exStyle, spec.className, spec.text.c_str(), spec.style, ScalePixels(spec.x, scale),
      ScalePixels(spec.y, scale), ScalePixels(spec.width, scale), ScalePixels(spec.height, scale),
      parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
      reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  if (window == nullptr) return false;
  // If subclassing fails, the new window is destroyed so that no window is left without its
  // object.
  if (!Subclass(window)) {
    ::DestroyWindow(window);
    return false;
  }
  return true;
}

bool CSubclassWnd::Subclass(HWND window) {
  if (window == nullptr || m_hWnd != nullptr) return false;
  if (!::SetWindowSubclass(window, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
    return false;
  }
  Bind(window);
  return true;
}

void CSubclassWnd::Unsubclass() {
  if (m_hWnd == nullptr) return;
  ::RemoveWindowSubclass(m_hWnd, SubclassProc, kSubclassId);
  Unbind();
}

void CSubclassWnd::Destroy() {
  HWND window = m_hWnd;
  Unsubclass();
  if (window != nullptr) ::DestroyWindow(window);
}

bool CSubclassWnd::OnReflect(UINT, WPARAM, LPARAM, LRESULT*) {
  return false;
}

LRESULT CSubclassWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultProc(message, wParam, lParam);
}

LRESULT CSubclassWnd::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefSubclassProc(m_hWnd, message, wParam, lParam);
}

LRESULT CALLBACK CSubclassWnd::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR, DWORD_PTR refData) {
  auto* self = reinterpret_cast<CSubclassWnd*>(refData);
  // The previous procedure must see WM_NCDESTROY before the subclass is removed. After that the
  // object no longer holds the handle.
  if (message == WM_NCDESTROY) {
    LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
    self->Unsubclass();
    return result;
  }
  return self->WindowProc(message, wParam, lParam);
}

}  // namespace framework
