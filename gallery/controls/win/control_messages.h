// Messages the controls post to their owners (the program's own numbers).
#pragma once

#include <windows.h>

namespace dx {

inline constexpr UINT kGalleryActionMessage = WM_USER + 1500;  // 2524: sub-command, argument
inline constexpr UINT kDialogNotifyMessage = WM_USER + 100;    // 1124: per dialog

// Sub-command of kGalleryActionMessage posted by a double-clicked category tab.
inline constexpr WPARAM kActionTabDoubleClicked = 2;
// wParam of kDialogNotifyMessage posted by a folder list when an item is picked.
inline constexpr WPARAM kNotifyItemPicked = 2;

}  // namespace dx
