// What the controls post to their owners: the program's messages (gallery_messages.h) with
// these sub-commands.
#pragma once

#include <windows.h>

#include "gallery_messages.h"

namespace dx {

// Sub-command of kGalleryActionMessage posted by a double-clicked category tab.
inline constexpr WPARAM kActionTabDoubleClicked = 2;
// wParam of kDialogNotifyMessage posted by a folder list when an item is picked.
inline constexpr WPARAM kNotifyItemPicked = 2;

}  // namespace dx
