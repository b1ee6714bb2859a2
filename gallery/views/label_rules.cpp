/*
 * Derives a grid label from a drawing path and shortens it to fit a cell, measuring text only
 * through a caller-supplied width function.
 */
#include "gallery/views/label_rules.h"

namespace dx {

std::u16string LabelFromPath(std::u16string_view path) {
  const size_t slash = path.rfind(u'\\');
  if (slash == std::u16string_view::npos) return std::u16string(path);
  const size_t dot = path.rfind(u'.');
  // A dot inside a folder name is ignored, so "C:\lib\a.b\door" gives "door".
  const size_t end = dot != std::u16string_view::npos && dot > slash ? dot : path.size();
  return std::u16string(path.substr(slash + 1, end - slash - 1));
}

int EstimateWidthFromCounts(int units, int ansiBytes, int latinWidth, int ideographWidth) {
  return (2 * units - ansiBytes) * latinWidth + (ansiBytes - units) * ideographWidth;
}

std::u16string FitLabel(std::u16string_view name, float scale, const TextWidthEstimator& width) {
  const float limit = scale * 132.0f;
  if (float(width(name)) <= limit) return std::u16string(name);
  // The cut is 5 logical pixels under the limit. At scale 1 with 10-pixel characters, a
  // 14-character name (140 > 132) stops at the 13-character prefix (130 > 127) and keeps 11
  // characters.
  const float cut = scale * 132.0f - scale * 5.0f;
  std::u16string_view kept = name;
  for (size_t length = 1; length <= name.size(); ++length) {
    if (float(width(name.substr(0, length))) > cut) {
      kept = name.substr(0, length >= 2 ? length - 2 : 0);
      break;
    }
  }
  std::u16string label(kept);
  if (label.size() < name.size()) label += u"...";
  return label;
}

}  // namespace dx
