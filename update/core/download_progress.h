#pragma once
// Progress bar arithmetic of the installer download (bar range 0 to 101).
#include <cstdint>

namespace update {

inline constexpr int kProgressRangeMax = 101;
inline constexpr uint32_t kDownloadReadSize = 102400;

// Percent shown after `downloaded` of `total` bytes: whole kilobytes of both,
// and 95 instead of 100 or more, as the install still has to run. A length of
// 0 or less means unknown and shows 0; transfers under 1 KB count in bytes.
int DownloadPercent(uint64_t downloaded, int64_t total);

}  // namespace update
