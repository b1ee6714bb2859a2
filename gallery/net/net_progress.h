// Where the network and zip layer reports progress: the window that waits for the result.
// On Windows a receiver posts WM_DOWNLOAD_PROGRESS to a window (window_progress_win32.h);
// the tests record what would have been posted.
#pragma once

#include <cstdint>

namespace gallery {

class CProgressReceiver {
 public:
  virtual ~CProgressReceiver() = default;
  // Posted, never sent: a worker must not wait for the window's thread.
  virtual void Post(uint64_t wParam, int64_t lParam) = 0;
};

// wParam of an upload's progress (value: percent) and of an extraction's (percent of entries).
inline constexpr uint64_t kUploadProgressCode = 2;
inline constexpr uint64_t kExtractProgressCode = 100;

// wParam of a download's progress: the caller's task id in the high 16 bits, code 0 below.
constexpr uint64_t DownloadProgressCode(uint16_t taskId) { return uint64_t(taskId) << 16; }

}  // namespace gallery
