// clang-format off
#include <windows.h>
#include <gdiplus.h>
// clang-format on

#include <vector>

#include "shared/base/gdi_object_win32.h"
#include "tools/wintest/wintest/program_under_test.h"

namespace wintest {

namespace {

bool FindPngEncoder(CLSID* clsid) {
  UINT count = 0, bytes = 0;
  // The size is in bytes, because one buffer holds all the ImageCodecInfo records plus the strings
  // they point to.
  Gdiplus::GetImageEncodersSize(&count, &bytes);
  if (bytes == 0) return false;
  std::vector<unsigned char> buffer(bytes);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::GetImageEncoders(count, bytes, encoders);
  for (UINT i = 0; i < count; ++i) {
    if (wcscmp(encoders[i].MimeType, L"image/png") == 0) {
      *clsid = encoders[i].Clsid;
      return true;
    }
  }
  // Reached when no installed encoder reports the MIME type "image/png".
  return false;
}

}  // namespace

namespace {

// A copy of the screen area of `window` (the whole screen when null), with whatever lies over
// it: tests that read pixels keep other windows away (a ctest resource lock).
base::CBitmap CopyScreenArea(HWND window, int* width, int* height) {
  // Defaults to the primary screen; a given window's screen rectangle replaces it.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (window && !GetWindowRect(window, &area)) return base::CBitmap();
  *width = area.right - area.left;
  *height = area.bottom - area.top;
  // A collapsed window rectangle gives a zero or negative size, and an empty bitmap is returned.
  if (*width <= 0 || *height <= 0) return base::CBitmap();
  base::CWindowDc screen(nullptr);
  base::CMemoryDc memory(screen.Get());
  base::CBitmap bitmap(CreateCompatibleBitmap(screen.Get(), *width, *height));
  base::CSelection selected(memory.Get(), bitmap.Get());
  // BitBlt copies into whatever bitmap is selected into the memory DC, so the selection must exist
  // at this point.
  BitBlt(memory.Get(), 0, 0, *width, *height, screen.Get(), area.left, area.top, SRCCOPY);
  return bitmap;
}

}  // namespace

bool SaveScreenshot(HWND window, const std::wstring& pngPath) {
  int width = 0, height = 0;
  base::CBitmap bitmap = CopyScreenArea(window, &width, &height);
  if (!bitmap) return false;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  // GDI+ is started and shut down around each save, so callers need no setup of their own.
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  bool saved = false;
  {
    // Scoped so that the GDI+ Bitmap is destroyed before GdiplusShutdown.
    Gdiplus::Bitmap image(bitmap.Get(), nullptr);
    CLSID png;
    saved = FindPngEncoder(&png) && image.Save(pngPath.c_str(), &png, nullptr) == Gdiplus::Ok;
  }
  Gdiplus::GdiplusShutdown(token);
  return saved;
}

bool CWindowPixels::Capture(HWND window) {
  base::CBitmap bitmap = CopyScreenArea(window, &m_width, &m_height);
  if (!bitmap) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = m_width;
  info.bmiHeader.biHeight = -m_height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  m_pixels.assign(size_t(m_width) * size_t(m_height), 0);
  base::CWindowDc screen(nullptr);
  // Succeeds only when GetDIBits copied every one of the m_height rows.
  return GetDIBits(screen.Get(), bitmap.Get(), 0, UINT(m_height), m_pixels.data(), &info,
                   DIB_RGB_COLORS) == m_height;
}

COLORREF CWindowPixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
  uint32_t pixel = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
  // A 32-bit BI_RGB pixel keeps blue in its low byte, so the bytes are reordered for RGB; for
  // example, 0x00FF8000 gives RGB(255, 128, 0).
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

}  // namespace wintest
