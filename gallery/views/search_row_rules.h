// Rows of the online result list: where a row's two buttons and its double-click area lie,
// and what a row says. Positions are logical units relative to the row's first column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dx {

struct RowBox {
  int left, top, right, bottom;
};
inline constexpr RowBox kFirstRowButton{444, 17, 504, 41};   // "收藏"
inline constexpr RowBox kSecondRowButton{514, 17, 574, 41};  // "下载" or "使用"
inline constexpr RowBox kDoubleClickArea{0, 0, 420, 60};
inline constexpr int kRowHeight = 60;  // plus one pixel, from the list's image list

// Which button of a row a point (pixels from the row's top left) is over at scale `scale`:
// 1, 2 or 0 for none. The first button wins where both would.
int RowButtonAt(int x, int y, float scale);
bool InDoubleClickArea(int x, int y, float scale);

// The name without a final ".dwg" (any letter case).
std::u16string RowName(std::u16string_view name);
// "library>category", each shown from after its first ".." when it has one.
std::u16string RowPlace(std::u16string_view library, std::u16string_view category);

// The buttons a row in `state` shows (state numbers of the result rows): the first ("收藏")
// for states 0 and 4; the second for 0, 1, 4 and 5, reading "下载" for 5 and "使用" else.
bool ShowsFirstButton(int32_t state);
bool ShowsSecondButton(int32_t state);
const char16_t* SecondButtonText(int32_t state);
// The width of a downloading row's bar fill: the percent of the bar's width, at least
// `minimum` and at most the whole bar.
int ProgressFillWidth(int barWidth, int32_t percent, int minimum);

}  // namespace dx
