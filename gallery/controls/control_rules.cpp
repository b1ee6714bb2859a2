/*
 * Pure rules behind the gallery's controls: a button label cut after a double dot, a progress
 * model's bounded position and filled width, and the skin pieces laid over a scroll bar.
 */
#include "gallery/controls/control_rules.h"

#include <algorithm>

namespace dx {

std::u16string_view SubclassButtonLabel(std::u16string_view text) {
  // Searching from index 1 keeps a leading double dot; for "Open..Save" the label is "Save".
  const size_t dots = text.size() > 1 ? text.find(u"..", 1) : std::u16string_view::npos;
  return dots == std::u16string_view::npos ? text : text.substr(dots + 2);
}

int CProgressModel::SetPos(int value) {
  if (value < m_minimum || value > m_maximum) return -1;
  m_pos = uint16_t(value);
  return 0;
}

int CProgressModel::BarWidth(int width) const {
  // The 64-bit product cannot overflow: width 200 at position 30 of 100 fills 60, and a zero
  // maximum fills nothing.
  return m_maximum == 0 ? 0 : int(int64_t(width) * m_pos / m_maximum);
}

OverlayPieces ScrollOverlayPieces(int barWidth, int barHeight, int arrowWidth, int thumbTop,
                                  int thumbBottom) {
  const int w = arrowWidth;
  const int h = barHeight;
  const int t = thumbTop;
  const int u = thumbBottom;
  OverlayPieces out;
  auto add = [&](int id, int x, int y, int width, int height) {
    out.pieces[size_t(out.count++)] = OverlayPiece{id, x, y, width, height};
  };
  add(129, 0, 0, w, 6);
  add(130, 0, std::max(h - 6, 0), w, 6);
  add(135, 0, 6, barWidth, h - 12);
  // Thumb pieces are added only on bars taller than 45.
  if (h > 45) {
    add(134, 0, t - w, w, 3);
    add(132, 0, t + 3 - w, w, 2 * w + u - 6 - t);
    add(131, 0, u + w - 3, w, 3);
    add(133, 0, (t + u) / 2 - 3, w, 6);
  }
  return out;
}

}  // namespace dx
