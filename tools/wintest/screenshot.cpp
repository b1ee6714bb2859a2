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
  return false;
}

}  // namespace

bool SaveScreenshot(HWND window, const std::wstring& pngPath) {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (window && !GetWindowRect(window, &area)) return false;
  int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;

  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;

  bool saved = false;
  {
    base::CWindowDc screen(nullptr);
    base::CMemoryDc memory(screen.Get());
    base::CBitmap bitmap(CreateCompatibleBitmap(screen.Get(), width, height));
    {
      base::CSelection selected(memory.Get(), bitmap.Get());
      BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), area.left, area.top, SRCCOPY);
    }
    Gdiplus::Bitmap image(bitmap.Get(), nullptr);
    CLSID png;
    saved = FindPngEncoder(&png) && image.Save(pngPath.c_str(), &png, nullptr) == Gdiplus::Ok;
  }
  Gdiplus::GdiplusShutdown(token);
  return saved;
}

}  // namespace wintest
