#include "update/core/download_progress.h"

namespace update {

namespace {

constexpr uint64_t kHalfWayWithoutLength = 4 << 20;

}  // namespace

int DownloadPercent(uint64_t downloaded, int64_t total) {
  if (total <= 0) {
    // 95 * d / (d + h), in floating point: d may be any size.
    double done = double(downloaded);
    return int(95.0 * done / (done + double(kHalfWayWithoutLength)));
  }
  uint64_t totalKb = static_cast<uint64_t>(total) / 1024;
  uint64_t percent = totalKb > 0 ? (downloaded / 1024) * 100 / totalKb
                                 : downloaded * 100 / static_cast<uint64_t>(total);
  return percent >= 100 ? 95 : static_cast<int>(percent);
}

}  // namespace update
