// Message numbers of Blocara, inside the program and towards the host.
#pragma once

#include <windows.h>

namespace gallery {

inline constexpr UINT WM_GALLERY_ACTION = 2524;     // sub-command in wParam, argument in lParam
inline constexpr UINT WM_DOWNLOAD_PROGRESS = 2924;  // code low 16 bits, task id high 16 bits
inline constexpr UINT WM_DIALOG_NOTIFY = 1124;      // worker threads and child lists -> dialog
inline constexpr UINT WM_HOST_COMMAND = 3044;       // host -> gallery (WM_USER + 2020)
inline constexpr UINT WM_GALLERY_REQUEST = 1128;    // gallery -> host (WM_USER + 104)

// Diagnostics for the end-to-end tests: wParam names a window that receives
// the gallery's state as WM_COPYDATA (type kStateReport), one "key=value"
// per line. The gallery answers nothing else to it.
inline constexpr UINT WM_GALLERY_STATE_QUERY = WM_APP + 0x3D1;
inline constexpr ULONG_PTR kStateReport = 0x5354;

// Action 0: the tree is loaded, rebuild the sidebar.
inline constexpr WPARAM kActionTreeLoaded = 0;

}  // namespace gallery
