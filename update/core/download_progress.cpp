#include "update/core/download_progress.h"

namespace update {

int DownloadPercent(uint64_t downloaded, int64_t total) {
  if (total <= 0) return 0;
  uint64_t totalKb = static_cast<uint64_t>(total) / 1024;
  uint64_t percent = totalKb > 0 ? (downloaded / 1024) * 100 / totalKb
                                 : downloaded * 100 / static_cast<uint64_t>(total);
  return percent >= 100 ? 95 : static_cast<int>(percent);
}

}  // namespace update
