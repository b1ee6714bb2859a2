// DWG preview thumbnails drawn with GDI. Every bitmap returned here except the
// shared no-preview picture belongs to the caller, who deletes it.
#pragma once

#include <windows.h>

namespace dx {

// The drawing's 256-colour preview as a bitmap of its own size, compatible
// with `dc` (whose palette is used while drawing), or, without a usable one, its
// PNG preview decoded by GDI+ (started by the program); null when there is none.
HBITMAP ReadDwgPreview(HDC dc, const wchar_t* path);

// The stock picture for drawings without a preview, loaded once, on first use, for the
// skin band whose picture scale is given; never delete it. Null when no screen device
// context can be had.
HBITMAP GetNoPreviewBitmap(float pictureScale);

// `source` (may be null: an empty cell) fitted into a width x height cell on
// black with a one-pixel frame; 0 means the default cell of the scale factor.
// Null when `dc` is missing. The source is neither changed nor deleted.
HBITMAP MakeThumbnail(HDC dc, HBITMAP source, int width, int height, float scale);

}  // namespace dx
