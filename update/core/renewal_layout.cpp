/*
 * Turns the window's logical geometry into pixels and splits the note text into lines.
 */
#include "update/core/renewal_layout.h"

#include <cmath>

namespace update {

int Scaled(double logical, double scale) {
  // Truncates toward zero: 121 at scale 1.25 gives 151.
  return static_cast<int>(logical * scale);
}

PixelRect ScaledRect(double x, double y, double width, double height, double scale) {
  return {Scaled(x, scale), Scaled(y, scale), Scaled(width, scale), Scaled(height, scale)};
}

RenewalLayout ComputeRenewalLayout(double scale, bool forced) {
  RenewalLayout layout;
  layout.windowWidth = Scaled(560, scale);
  layout.windowHeight = Scaled(420, scale);
  layout.updateNow = ScaledRect(121, 274, 150, 40, scale);
  layout.notNow = ScaledRect(291, 274, 150, 40, scale);
  layout.manualDownload = ScaledRect(490, 373, 60, 13, scale);
  layout.customerService = ScaledRect(490, 391, 60, 13, scale);
  layout.progress = ScaledRect(28, 272, 506, 15, scale);
  // The forced view moves update now to logical x 205 with the scaled y, but keeps width and
  // height at 150 by 40 at every scale; at 1.5 this gives 307, 411, 150, 40.
  if (forced) layout.updateNow = {Scaled(410 * 0.5, scale), Scaled(274, scale), 150, 40};
  return layout;
}

std::vector<std::u16string> SplitNotes(std::u16string_view notes) {
  std::vector<std::u16string> lines;
  size_t begin = 0;
  for (size_t at = notes.find(u"$$"); at != std::u16string_view::npos;
       at = notes.find(u"$$", begin)) {
    lines.emplace_back(notes.substr(begin, at - begin));
    begin = at + 2;
  }
  // Added even when no separator was found, so empty notes give one empty line and "a$$b$$" gives
  // a, b and an empty line.
  lines.emplace_back(notes.substr(begin));
  return lines;
}

int NoteLineTop(size_t index, double scale) {
  return Scaled(138 + 20.0 * static_cast<double>(index), scale);
}

}  // namespace update
