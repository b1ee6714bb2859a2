#include "gallery/preview/win/thumbnail_win32.h"

#include <shlwapi.h>

// GDI+ headers rely on the min and max macros that NOMINMAX removes.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "gallery/preview/dwg_preview_reader.h"
#include "gallery/preview/thumbnail_layout.h"
#include "shared/base/gdi_object_win32.h"

namespace dx {

namespace {

// The file opened for reading while others may read and write it, as a
// drawing editor keeps its open drawings.
class CWin32FileSource : public CByteSource {
 public:
  explicit CWin32FileSource(const wchar_t* path)
      : m_file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    LARGE_INTEGER size{};
    if (IsOpen() && ::GetFileSizeEx(m_file, &size)) m_size = uint64_t(size.QuadPart);
  }
  ~CWin32FileSource() override {
    if (IsOpen()) ::CloseHandle(m_file);
  }
  CWin32FileSource(const CWin32FileSource&) = delete;
  CWin32FileSource& operator=(const CWin32FileSource&) = delete;

  bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
  uint64_t Size() const override { return m_size; }
  bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
    LARGE_INTEGER position;
    position.QuadPart = LONGLONG(offset);
    if (!::SetFilePointerEx(m_file, position, nullptr, FILE_BEGIN)) return false;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0) {
      DWORD got = 0;
      const DWORD chunk = count > 0x40000000 ? 0x40000000 : DWORD(count);
      if (!::ReadFile(m_file, bytes, chunk, &got, nullptr) || got == 0) return false;
      bytes += got;
      count -= got;
    }
    return true;
  }

 private:
  HANDLE m_file;
  uint64_t m_size = 0;
};

HPALETTE CreatePreviewPalette(const DwgPreviewBitmap& preview) {
  std::vector<uint8_t> storage(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = 256;
  const uint8_t* table = preview.ColourTable();
  for (int i = 0; i < 256; ++i) {
    palette->palPalEntry[i].peRed = table[4 * i + 2];
    palette->palPalEntry[i].peGreen = table[4 * i + 1];
    palette->palPalEntry[i].peBlue = table[4 * i];
    palette->palPalEntry[i].peFlags = 0;
  }
  return ::CreatePalette(palette);
}

void FillRectWith(HDC dc, int left, int top, int right, int bottom, HBRUSH brush) {
  const RECT area{left, top, right, bottom};
  ::FillRect(dc, &area, brush);
}

}  // namespace

namespace {

// The 256-colour preview drawn through its own palette onto white.
HBITMAP DrawPreviewBitmap(HDC dc, const DwgPreviewBitmap& preview) {
  const int width = preview.width;
  const int height = std::abs(preview.height);
  base::CGdiObject<HPALETTE> palette(CreatePreviewPalette(preview));
  HPALETTE previousPalette = palette ? ::SelectPalette(dc, palette.Get(), FALSE) : nullptr;
  if (palette) ::RealizePalette(dc);

  base::CBitmap bitmap(::CreateCompatibleBitmap(dc, width, height));
  if (bitmap) {
    base::CMemoryDc memory(dc);
    if (memory) {
      base::CSelection selection(memory.Get(), bitmap.Get());
      FillRectWith(memory.Get(), 0, 0, width, height,
                   static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
      // AND onto white leaves the preview's own pixels.
      ::StretchDIBits(memory.Get(), 0, 0, width, height, 0, 0, width, height, preview.Pixels(),
                      reinterpret_cast<const BITMAPINFO*>(preview.block.data()), DIB_RGB_COLORS,
                      SRCAND);
    } else {
      bitmap.Reset();
    }
  }
  if (palette) ::SelectPalette(dc, previousPalette, FALSE);
  return bitmap.Release();
}

// The PNG preview decoded by GDI+ (which the program has started) onto white; none when it
// does not decode to the size its header announced.
HBITMAP DrawPreviewPng(HDC dc, const DwgPreviewPng& png) {
  IStream* stream = ::SHCreateMemStream(png.bytes.data(), UINT(png.bytes.size()));
  if (stream == nullptr) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromStream(stream));
  stream->Release();
  if (picture == nullptr || picture->GetLastStatus() != Gdiplus::Ok ||
      picture->GetWidth() != png.width || picture->GetHeight() != png.height) {
    return nullptr;
  }
  const int width = int(png.width);
  const int height = int(png.height);
  base::CBitmap bitmap(::CreateCompatibleBitmap(dc, width, height));
  base::CMemoryDc memory(dc);
  if (!bitmap || !memory) return nullptr;
  {
    base::CSelection selection(memory.Get(), bitmap.Get());
    FillRectWith(memory.Get(), 0, 0, width, height,
                 static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    Gdiplus::Graphics graphics(memory.Get());
    if (graphics.DrawImage(picture.get(), 0, 0, width, height) != Gdiplus::Ok) return nullptr;
  }
  return bitmap.Release();
}

}  // namespace

HBITMAP ReadDwgPreview(HDC dc, const wchar_t* path) {
  if (dc == nullptr || path == nullptr) return nullptr;
  DwgPreviewBitmap preview;
  DwgPreviewPng png;
  {
    CWin32FileSource file(path);
    if (!file.IsOpen()) return nullptr;
    // Drawings of newer editors keep a PNG instead of a usable bitmap.
    if (!ReadDwgPreviewBitmap(file, preview) && !ReadDwgPreviewPng(file, png)) return nullptr;
  }  // closed as soon as the block is in memory
  return preview.block.empty() ? DrawPreviewPng(dc, png) : DrawPreviewBitmap(dc, preview);
}

HBITMAP GetNoPreviewBitmap(float pictureScale) {
  // One picture for the life of the process, never deleted.
  static HBITMAP shared = nullptr;
  if (shared != nullptr) return shared;
  base::CWindowDc screen(nullptr);
  if (screen.Get() == nullptr) return shared;
  const int id = NoPreviewResourceId(pictureScale);
  shared = static_cast<HBITMAP>(
      ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
  return shared;
}

HBITMAP MakeThumbnail(HDC dc, HBITMAP source, int width, int height, float scale) {
  const CellSize cell = ThumbnailCellSize(scale, width, height);
  int sourceWidth = cell.width;
  int sourceHeight = cell.height;
  if (source != nullptr) {
    BITMAP info{};
    if (::GetObjectW(source, sizeof info, &info) == 0) return nullptr;
    sourceWidth = info.bmWidth;
    sourceHeight = info.bmHeight;
  }
  if (dc == nullptr) return nullptr;

  const COLORREF frameColour = ThumbnailFrameColour(height);
  base::CBrush frameBrush(::CreateSolidBrush(frameColour));
  HBRUSH blackBrush = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  base::CBitmap result(::CreateCompatibleBitmap(dc, cell.width, cell.height));
  base::CMemoryDc resultDc(dc);
  base::CSelection resultSelection(resultDc.Get(), result.Get());
  // New bitmaps are black already; filling makes it independent of the driver.
  FillRectWith(resultDc.Get(), 0, 0, cell.width, cell.height, blackBrush);

  if (source != nullptr) {
    base::CMemoryDc sourceDc(dc);
    base::CSelection sourceSelection(sourceDc.Get(), source);
    base::CBitmap canvas(::CreateCompatibleBitmap(dc, cell.width, cell.height));
    base::CMemoryDc canvasDc(dc);
    base::CSelection canvasSelection(canvasDc.Get(), canvas.Get());
    FillRectWith(canvasDc.Get(), 0, 0, cell.width, cell.height, blackBrush);

    const COLORREF background = ThumbnailBackground(
        ::GetPixel(sourceDc.Get(), 0, 0), ::GetPixel(sourceDc.Get(), sourceWidth - 1, 0),
        ::GetPixel(sourceDc.Get(), 0, sourceHeight - 1));
    const ThumbnailPlacement placed = PlaceThumbnail(cell, sourceWidth, sourceHeight);
    // A shrunk picture is read one pixel wider and taller than the bitmap;
    // the cover bands hide what that brings in.
    const int readWidth = placed.scaled ? sourceWidth + 1 : sourceWidth;
    const int readHeight = placed.scaled ? sourceHeight + 1 : sourceHeight;
    if (background == kBlackColour) {
      // Light lines on black survive shrinking when dropped pixels are ORed.
      ::SetStretchBltMode(canvasDc.Get(), WHITEONBLACK);
      ::StretchBlt(canvasDc.Get(), placed.x, placed.y, placed.width, placed.height, sourceDc.Get(),
                   0, 0, readWidth, readHeight, SRCCOPY);
    } else {
      // Dark lines on a light ground survive when dropped pixels are ANDed;
      // XOR onto the black canvas keeps the pixels as they are.
      ::SetStretchBltMode(canvasDc.Get(), BLACKONWHITE);
      ::StretchBlt(canvasDc.Get(), placed.x, placed.y, placed.width, placed.height, sourceDc.Get(),
                   0, 0, readWidth, readHeight, SRCINVERT);
      for (const PixelRect& band : ThumbnailCoverBands(cell, placed)) {
        FillRectWith(canvasDc.Get(), band.left, band.top, band.right, band.bottom, blackBrush);
      }
    }
    // The default white brush ANDed with the canvas leaves the canvas as it is.
    ::BitBlt(resultDc.Get(), 1, 1, cell.width - 2, cell.height - 2, canvasDc.Get(), 1, 1,
             MERGECOPY);
  }

  const RECT whole{0, 0, cell.width, cell.height};
  ::FrameRect(resultDc.Get(), &whole, frameBrush.Get());
  return result.Release();
}

}  // namespace dx
