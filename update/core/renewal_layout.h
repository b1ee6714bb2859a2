#pragma once
// Geometry and texts of the updater window: logical coordinates at scale 1,
// multiplied by the scale and truncated to whole pixels.
#include <string>
#include <string_view>
#include <vector>

namespace update {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

int Scaled(double logical, double scale);
PixelRect ScaledRect(double x, double y, double width, double height, double scale);

struct RenewalLayout {
  int windowWidth = 0, windowHeight = 0;
  PixelRect updateNow;        // 1000, and 1015 in the failure view
  PixelRect notNow;           // 1008, and 1014 in the failure view
  PixelRect manualDownload;   // 1010
  PixelRect customerService;  // 1011
  PixelRect progress;         // 1003
};

// The forced layout shows only update now, centred, at its unscaled size.
RenewalLayout ComputeRenewalLayout(double scale, bool forced);

// The note lines: the pieces between "$$" separators, plus the text after the
// last one (empty when the notes end with "$$").
std::vector<std::u16string> SplitNotes(std::u16string_view notes);

// Top of note line `index` (from 0).
int NoteLineTop(size_t index, double scale);

}  // namespace update
