#include "download_progress.h"

namespace update {

int DownloadPercent(uint64_t downloaded, int64_t total) {
  if (total <= 0) return 0;
  uint64_t total_kb = static_cast<uint64_t>(total) / 1024;
  uint64_t percent = total_kb > 0 ? (downloaded / 1024) * 100 / total_kb
                                  : downloaded * 100 / static_cast<uint64_t>(total);
  return percent >= 100 ? 95 : static_cast<int>(percent);
}

}  // namespace update
