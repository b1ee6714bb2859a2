// Labels of the thumbnail grid: the block name taken from a drawing's path,
// and the fitting of long names into a cell by estimated width.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dx {

// The file name without its extension: the text after the last backslash, up
// to the last dot when that dot comes after the backslash. A path without a
// backslash is used whole.
std::u16string LabelFromPath(std::u16string_view path);

// The width estimate of a text from two measured characters: n UTF-16 units
// that take m bytes in the ANSI code page are (m - n) double-byte characters
// as wide as "画" and (2n - m) single-byte ones as wide as "D".
int EstimateWidthFromCounts(int units, int ansiBytes, int latinWidth, int ideographWidth);

using TextWidthEstimator = std::function<int(std::u16string_view)>;

// Fits a name into a cell of 132 logical pixels at scale `scale`: unchanged
// when it fits; otherwise the first prefix wider than 127 logical pixels,
// less its last two characters, followed by "...".
std::u16string FitLabel(std::u16string_view name, float scale, const TextWidthEstimator& width);

}  // namespace dx
