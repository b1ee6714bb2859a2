/*
 * Decides which part of an online result row a point hits by scaling fixed logical boxes, and
 * builds the row's name, place, button choices and download-bar fill from plain arguments.
 */
#include "gallery/views/search_row_rules.h"

#include <algorithm>

#include "shared/base/text.h"

namespace dx {
namespace {

bool Inside(const RowBox& box, int x, int y, float scale) {
  // Edges are scaled and then truncated, and right and bottom are exclusive. At scale 1.5 the
  // buttons' top of 17 becomes 25, so y 25 is inside.
  auto scaled = [scale](int value) { return static_cast<int>(static_cast<float>(value) * scale); };
  return x >= scaled(box.left) && x < scaled(box.right) && y >= scaled(box.top) &&
         y < scaled(box.bottom);
}

std::u16string_view AfterDoubleDot(std::u16string_view name) {
  const size_t dots = name.find(u"..");
  return dots == std::u16string_view::npos ? name : name.substr(dots + 2);
}

}  // namespace

int RowButtonAt(int x, int y, float scale) {
  if (Inside(kFirstRowButton, x, y, scale)) return 1;
  if (Inside(kSecondRowButton, x, y, scale)) return 2;
  return 0;
}

bool InDoubleClickArea(int x, int y, float scale) {
  return Inside(kDoubleClickArea, x, y, scale);
}

std::u16string RowName(std::u16string_view name) {
  constexpr std::u16string_view kExtension = u".dwg";
  // Only one suffix is removed, so "a.dwg.dwg" gives "a.dwg". A name shorter than ".dwg" is kept
  // whole.
  if (name.size() >= kExtension.size() &&
      base::EqualsIgnoringAsciiCase(name.substr(name.size() - kExtension.size()), kExtension)) {
    name.remove_suffix(kExtension.size());
  }
  return std::u16string(name);
}

std::u16string RowPlace(std::u16string_view library, std::u16string_view category) {
  std::u16string place(AfterDoubleDot(library));
  place += u'>';
  place += AfterDoubleDot(category);
  return place;
}

bool ShowsFirstButton(int32_t state) { return state == 0 || state == 4; }
bool ShowsSecondButton(int32_t state) {
  return state == 0 || state == 1 || state == 4 || state == 5;
}
const char16_t* SecondButtonText(int32_t state) { return state == 5 ? u"下载" : u"使用"; }

int ProgressFillWidth(int barWidth, int32_t percent, int minimum) {
  // A negative percent counts as zero, and the product is taken in 64 bits. The minimum is applied
  // before the cap, so a 5-wide bar with minimum 8 fills 5.
  const int64_t fill = int64_t(barWidth) * std::max<int32_t>(percent, 0) / 100;
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(fill, minimum), barWidth));
}

}  // namespace dx
