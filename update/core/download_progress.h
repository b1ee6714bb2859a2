#pragma once
// Progress bar arithmetic of the installer download (bar range 0 to 101).
#include <cstdint>

namespace update {

inline constexpr int kProgressRangeMax = 101;
inline constexpr uint32_t kDownloadReadSize = 102400;

// Percent shown after `downloaded` of `total` bytes: whole kilobytes of both,
// and 95 instead of 100 or more, as the install still has to run; transfers
// under 1 KB count in bytes. A length of 0 or less means unknown: the bar
// then creeps towards 95 as bytes arrive (half way after 4 MiB) and stays
// short of it, so a long download without a length does not look hung.
int DownloadPercent(uint64_t downloaded, int64_t total);

}  // namespace update
