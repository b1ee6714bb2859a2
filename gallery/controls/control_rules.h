// Portable rules of the owner-drawn controls: label text, progress values and
// the scroll bar overlay's pieces.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dx {

// A category tab shows only the part after ".." when the ".." comes after the
// first character ("Parent..Child" shows "Child").
std::u16string_view SubclassButtonLabel(std::u16string_view text);

// Position of a progress bar kept in 16 bits as the control stores them.
class CProgressModel {
 public:
  // 0 on success; -1 when the value lies outside [minimum, maximum] (unchanged).
  int SetPos(int value);
  void SetRange(uint16_t minimum, uint16_t maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
  }
  void SetStep(uint16_t step) { m_step = step; }
  uint16_t Pos() const { return m_pos; }
  uint16_t Minimum() const { return m_minimum; }
  uint16_t Maximum() const { return m_maximum; }
  uint16_t Step() const { return m_step; }
  // Width of the bar in a control `width` pixels wide: position / maximum of it.
  int BarWidth(int width) const;

 private:
  uint16_t m_pos = 0;
  uint16_t m_minimum = 0;
  uint16_t m_maximum = 100;
  uint16_t m_step = 10;
};

// One bitmap of the scroll bar overlay, stretched to the given place.
struct OverlayPiece {
  int resourceId = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const OverlayPiece&, const OverlayPiece&) = default;
};

struct OverlayPieces {
  std::array<OverlayPiece, 7> pieces{};
  int count = 0;
};

// The pieces over a vertical scroll bar of height `barHeight` and width
// `barWidth`; `arrowWidth` is the system scroll bar width and `thumbTop`,
// `thumbBottom` the thumb's edges from the bar's top. Caps and track always;
// the thumb (top, middle, bottom, grip) only on bars higher than 45 pixels.
OverlayPieces ScrollOverlayPieces(int barWidth, int barHeight, int arrowWidth, int thumbTop,
                                  int thumbBottom);

}  // namespace dx
