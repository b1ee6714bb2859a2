// Progress for a window: posts WM_DOWNLOAD_PROGRESS, never sends it.
#pragma once

#include <windows.h>

#include "gallery/gallery_messages.h"
#include "gallery/net/net_progress.h"

namespace gallery {

class CWindowProgress : public CProgressReceiver {
 public:
  explicit CWindowProgress(HWND window) : m_window(window) {}
  void Post(uint64_t wParam, int64_t lParam) override {
    PostMessageW(m_window, WM_DOWNLOAD_PROGRESS, static_cast<WPARAM>(wParam),
                 static_cast<LPARAM>(lParam));
  }

 private:
  HWND m_window;
};

}  // namespace gallery
