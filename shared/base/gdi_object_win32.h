// Owners for GDI objects, icons, image lists and device contexts, so that no window frees them
// by hand.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <utility>

namespace base {

// Owns one GDI object (pen, brush, font, bitmap, region) and deletes it once.
template <typename Handle>
class CGdiObject {
 public:
  CGdiObject() = default;
  explicit CGdiObject(Handle handle) : m_handle(handle) {}
  ~CGdiObject() { Reset(); }
  CGdiObject(CGdiObject&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  CGdiObject& operator=(CGdiObject&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.m_handle, nullptr));
    return *this;
  }
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  Handle Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  void Reset(Handle handle = nullptr) {
    if (m_handle) ::DeleteObject(m_handle);
    m_handle = handle;
  }
  // Hands the object to a caller that frees it itself.
  Handle Release() { return std::exchange(m_handle, nullptr); }

 private:
  Handle m_handle = nullptr;
};

using CPen = CGdiObject<HPEN>;
using CBrush = CGdiObject<HBRUSH>;
using CFont = CGdiObject<HFONT>;
using CBitmap = CGdiObject<HBITMAP>;
using CRegion = CGdiObject<HRGN>;

// Owns one handle freed by `Free` (icons made by LoadImage or CreateIcon*, image lists).
template <typename Handle, auto Free>
class COwnedHandle {
 public:
  COwnedHandle() = default;
  explicit COwnedHandle(Handle handle) : m_handle(handle) {}
  ~COwnedHandle() { Reset(); }
  COwnedHandle(COwnedHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  COwnedHandle& operator=(COwnedHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.m_handle, nullptr));
    return *this;
  }
  COwnedHandle(const COwnedHandle&) = delete;
  COwnedHandle& operator=(const COwnedHandle&) = delete;

  Handle Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  void Reset(Handle handle = nullptr) {
    if (m_handle) Free(m_handle);
    m_handle = handle;
  }

 private:
  Handle m_handle = nullptr;
};

using CIcon = COwnedHandle<HICON, ::DestroyIcon>;
using CImageList = COwnedHandle<HIMAGELIST, ::ImageList_Destroy>;

// Selects an object into a device context for one scope and puts the previous one back.
class CSelection {
 public:
  CSelection(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(::SelectObject(dc, object)) {}
  ~CSelection() {
    if (m_previous && m_previous != HGDI_ERROR) ::SelectObject(m_dc, m_previous);
  }
  CSelection(const CSelection&) = delete;
  CSelection& operator=(const CSelection&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_previous;
};

// A memory device context compatible with another (DeleteDC on scope end).
class CMemoryDc {
 public:
  explicit CMemoryDc(HDC compatibleWith) : m_dc(::CreateCompatibleDC(compatibleWith)) {}
  ~CMemoryDc() {
    if (m_dc) ::DeleteDC(m_dc);
  }
  CMemoryDc(const CMemoryDc&) = delete;
  CMemoryDc& operator=(const CMemoryDc&) = delete;
  HDC Get() const { return m_dc; }
  explicit operator bool() const { return m_dc != nullptr; }

 private:
  HDC m_dc;
};

// A window's device context from GetDC (ReleaseDC on scope end); a null window gives the
// screen's.
class CWindowDc {
 public:
  explicit CWindowDc(HWND window) : m_window(window), m_dc(::GetDC(window)) {}
  ~CWindowDc() {
    if (m_dc) ::ReleaseDC(m_window, m_dc);
  }
  CWindowDc(const CWindowDc&) = delete;
  CWindowDc& operator=(const CWindowDc&) = delete;
  HDC Get() const { return m_dc; }

 private:
  HWND m_window;
  HDC m_dc;
};

}  // namespace base
