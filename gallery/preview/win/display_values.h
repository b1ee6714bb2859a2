// The gallery's process-wide display values: the scale factor, the skin
// band's picture scale, the shared fonts and the loaded sprite sheet. The main
// dialog fills them once at start, before any gallery window is created;
// thumbnails, controls, views and dialogs only read them.
#pragma once

#include <windows.h>

namespace Gdiplus {
class Image;
}

namespace dx {

struct DisplayValues {
  float scale = 1.0f;         // multiplies logical coordinates
  float pictureScale = 1.0f;  // 1, 1.5, 2.5 or 3.5: positions in the sprite sheet
  HFONT normalFont = nullptr;
  HFONT boldFont = nullptr;
  HFONT mediumFont = nullptr;
  HFONT largeFont = nullptr;
  HFONT titleFont = nullptr;
  Gdiplus::Image* spriteSheet = nullptr;  // not owned
};

DisplayValues& SharedDisplay();

// Logical to device pixels: multiplied by the scale factor, truncated.
inline int Scaled(int logical) {
  return int(float(logical) * SharedDisplay().scale);
}

}  // namespace dx
