// Message numbers private to Drawfind, defined once: the one another start of the program (or
// another program) sends to show the window, and those the window's own threads post to it.
#pragma once

#include <windows.h>

namespace drawfind {

// 2024: show the window (a second start of the program sends it before ending).
inline constexpr UINT WM_DRAWFIND_SHOW = WM_USER + 1000;
// WM_COPYDATA with this dwData shows the window too and is answered with the same number.
inline constexpr ULONG_PTR kShowCopyData = 1817;

// From the start-up thread: a volume row for the directory panel (wParam record key, lParam
// the row's text), and the end of the start-up (wParam: the database is usable).
inline constexpr UINT WM_DRAWFIND_ADD_VOLUME_ROW = WM_USER + 1001;
inline constexpr UINT WM_DRAWFIND_STARTED = WM_USER + 1002;
// From journal readers: a change concerns the current query, search again.
inline constexpr UINT WM_DRAWFIND_JOURNAL_SEARCH = WM_USER + 1003;
// From journal readers: a folder was renamed, redraw rows wParam..lParam of the result list.
inline constexpr UINT WM_DRAWFIND_JOURNAL_REDRAW = WM_USER + 1004;

}  // namespace drawfind
