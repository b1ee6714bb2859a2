// The display scale factor and what depends on it: the skin size band, the
// scale of positions inside the skin sprite sheet and the base font height.
// Computed once at start from the "Rate" profile value and the screen size.
#pragma once

#include <string>

namespace gallery {

struct DisplayScale {
  float scale = 1.0f;         // multiplies every logical coordinate
  std::u16string skinSuffix;  // "_1" ... "_4": picks the skin pictures of a size band
  float pictureScale = 1.0f;  // 1, 1.5, 2.5 or 3.5: positions inside the sprite sheet
  int baseFontHeight = 18;    // height of the shared normal font
};

// "Rate" as the runtime's string-to-float reads it: leading whitespace, then
// the longest decimal number; text that is no number reads as 0.
float ParseRate(const std::u16string& rate);

// The factor from the screen when "Rate" is "-1": 1 unless a side exceeds
// 1800 pixels, then min(w / 1500, h / 800) truncated to hundredths (in
// single precision, as the stored factor is single precision).
float ScaleFromScreen(int width, int height);

int BaseFontHeight(float scale);

// Everything from the profile text "Rate" and the primary screen size.
DisplayScale ComputeDisplayScale(const std::u16string& rate, int width, int height);

}  // namespace gallery
