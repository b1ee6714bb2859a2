// Message numbers private to Update. Windows belong to the window's thread; the download
// worker reports to the window only by posting these.
#pragma once

#include <windows.h>

namespace update {

// The update failed: the window shows its failure view. Both parameters 0.
inline constexpr UINT WM_UPDATE_FAILED = WM_USER + 100;
// The progress bar's new position in wParam (0 to 101).
inline constexpr UINT WM_UPDATE_PROGRESS = WM_USER + 101;
// The installer is being started: from now on a close of the window is refused.
inline constexpr UINT WM_UPDATE_INSTALLING = WM_USER + 102;
// The installation ended and the host was started again: the program ends.
inline constexpr UINT WM_UPDATE_FINISHED = WM_USER + 103;
// The worker stopped as the window asked, leaving no temporary file behind.
inline constexpr UINT WM_UPDATE_STOPPED = WM_USER + 104;

}  // namespace update
