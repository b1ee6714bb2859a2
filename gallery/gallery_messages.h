// Message numbers of Blocara, inside the program and towards the host, with the sub-commands
// they carry. Every private message of the program is defined here and nowhere else.
#pragma once

#include <windows.h>

namespace gallery {

inline constexpr UINT WM_GALLERY_ACTION = 2524;     // sub-command in wParam, argument in lParam
inline constexpr UINT WM_DOWNLOAD_PROGRESS = 2924;  // code low 16 bits, task id high 16 bits
inline constexpr UINT WM_DIALOG_NOTIFY = 1124;      // worker threads and child lists -> dialog
inline constexpr UINT WM_HOST_COMMAND = 3044;       // host -> gallery (WM_USER + 2020)
inline constexpr UINT WM_GALLERY_REQUEST = 1128;    // gallery -> host (WM_USER + 104)

// Sub-commands of WM_GALLERY_ACTION, handled by the main dialog.
inline constexpr WPARAM kActionRebuildSidebar = 0;      // the tree was loaded
inline constexpr WPARAM kActionSelectionChanged = 1;    // grid item index or -1
inline constexpr WPARAM kActionRenameFolder = 2;        // a category tab was double-clicked
inline constexpr WPARAM kActionInsertBlock = 3;         // a thumbnail was double-clicked
inline constexpr WPARAM kActionLabelDoubleClicked = 4;  // rename in the favourites, else insert
inline constexpr WPARAM kActionDeleteToolState = 5;     // negative: disable, else enable
inline constexpr WPARAM kActionApplyShowList = 6;       // the library selector changed Show.xml
inline constexpr WPARAM kActionUpdateIndicator = 7;     // 1 or 0
inline constexpr WPARAM kActionOpenPendingPath = 8;
inline constexpr WPARAM kActionLoadResultThumbnail = 9;
inline constexpr WPARAM kActionCollectResult = 10;
inline constexpr WPARAM kActionInsertResult = 11;
inline constexpr WPARAM kActionResultDownloaded = 12;
inline constexpr WPARAM kActionResultDownloadFailed = 13;
inline constexpr WPARAM kActionMarkResultFailed = 14;
inline constexpr WPARAM kActionStartResultDownloads = 15;

// wParam of WM_DIALOG_NOTIFY posted by a folder list when an item is picked.
inline constexpr WPARAM kNotifyItemPicked = 2;

// Host commands (WM_HOST_COMMAND wParam).
inline constexpr WPARAM kHostOpenFavourites = 0;
inline constexpr WPARAM kHostShow = 1;
inline constexpr WPARAM kHostQuit = 2;
inline constexpr WPARAM kHostHide = 3;
inline constexpr WPARAM kHostClearOperation = 4;
inline constexpr WPARAM kHostUserId = 5;

// Copy-data record types the host sends (dwData).
inline constexpr ULONG_PTR kCopyOpenFavouritesFolder = 411;
inline constexpr ULONG_PTR kCopyOpenPath = 412;
inline constexpr ULONG_PTR kCopyOperation = 413;
inline constexpr ULONG_PTR kCopySearch = 414;

// Requests to the host (WM_GALLERY_REQUEST lParam).
inline constexpr LPARAM kRequestInsert = 9;
inline constexpr LPARAM kRequestInsertQz = 10;
inline constexpr LPARAM kRequestUserId = 12;
inline constexpr LPARAM kRequestBlocksForm = 13;
inline constexpr LPARAM kRequestKeepAlive = 14;

// Diagnostics for the end-to-end tests: wParam names a window that receives
// the gallery's state as WM_COPYDATA (type kStateReport), one "key=value"
// per line. The gallery answers nothing else to it.
inline constexpr UINT WM_GALLERY_STATE_QUERY = WM_APP + 0x3D1;
inline constexpr ULONG_PTR kStateReport = 0x5354;

}  // namespace gallery
