// Placement in logical units multiplied by the display scale factor. Every
// coordinate and size is multiplied separately and truncated to whole
// pixels, so (x, y, w, h) and (left, top, right, bottom) scale alike.
#pragma once

#include <windows.h>

namespace framework {

inline int ScalePixels(int logical, float scale) {
  return static_cast<int>(static_cast<float>(logical) * scale);
}

// The rectangle (left, top)-(right, bottom), each value scaled.
inline RECT ScaledRect(int left, int top, int right, int bottom, float scale) {
  return RECT{ScalePixels(left, scale), ScalePixels(top, scale), ScalePixels(right, scale),
              ScalePixels(bottom, scale)};
}

// Moves a child window to the logical position x, y with logical size w x h.
inline void PlaceWindow(HWND window, int x, int y, int width, int height, float scale,
                        bool repaint = true) {
  ::MoveWindow(window, ScalePixels(x, scale), ScalePixels(y, scale), ScalePixels(width, scale),
               ScalePixels(height, scale), repaint ? TRUE : FALSE);
}

}  // namespace framework
