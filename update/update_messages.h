// Message numbers private to Update. Windows belong to the window's thread; the download
// worker reports to the window only by posting these.
#pragma once

#include <windows.h>

namespace update {

// The update failed: the window shows its failure view. Both parameters 0.
inline constexpr UINT WM_UPDATE_FAILED = WM_USER + 100;

}  // namespace update
