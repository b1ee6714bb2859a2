// Thumbnails for 1,000 sample drawings under Wine or Windows: the time per
// item to read the preview and make the thumbnail, next to making thumbnails
// from the no-preview picture alone (no file access) as the reference.
// Google Benchmark is not built for Windows here, so this program times the
// three loops itself and prints one line each.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gallery/preview/win/thumbnail_win32.h"
#include "tools/dwggen/dwg_sample_writer.h"

namespace {

namespace fs = std::filesystem;
constexpr int kDrawings = 1000;

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

template <typename Work>
void Time(const char* name, Work work) {
  LARGE_INTEGER start, end;
  ::QueryPerformanceCounter(&start);
  int made = 0;
  for (int i = 0; i < kDrawings; ++i) made += work(i);
  ::QueryPerformanceCounter(&end);
  const double seconds = Seconds(start, end);
  std::printf("%-34s %6d items %9.1f ms total %8.1f us/item\n", name, made, seconds * 1e3,
              seconds * 1e6 / kDrawings);
}

}  // namespace

int wmain() {
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  const fs::path folder = fs::path(temp) / L"dx_thumbnail_timing";
  fs::create_directories(folder);
  std::vector<std::wstring> paths;
  for (int i = 0; i < kDrawings; ++i) {
    std::vector<uint8_t> bytes = dx::BuildDwgSample(
        dx::MakeDrawingPicture(180, 120, uint32_t(i), i % 7 == 3), dx::DwgVariant::kGood);
    bytes.resize(bytes.size() + 64 * 1024, 0x5A);
    const fs::path path = folder / (L"block" + std::to_wstring(i) + L".dwg");
    dx::WriteBytesToFile(path, bytes);
    paths.push_back(path.wstring());
  }
  HDC screen = ::GetDC(nullptr);
  Time("read preview", [&](int i) {
    HBITMAP preview = dx::ReadDwgPreview(screen, paths[size_t(i)].c_str());
    if (preview) ::DeleteObject(preview);
    return preview != nullptr;
  });
  Time("read preview + make thumbnail", [&](int i) {
    HBITMAP preview = dx::ReadDwgPreview(screen, paths[size_t(i)].c_str());
    HBITMAP thumbnail = dx::MakeThumbnail(screen, preview, 0, 0, 1.0f);
    if (preview) ::DeleteObject(preview);
    if (thumbnail) ::DeleteObject(thumbnail);
    return thumbnail != nullptr;
  });
  Time("reference: make from no-preview", [&](int) {
    HBITMAP thumbnail = dx::MakeThumbnail(screen, dx::GetNoPreviewBitmap(1.0f), 0, 0, 1.0f);
    if (thumbnail) ::DeleteObject(thumbnail);
    return thumbnail != nullptr;
  });
  ::ReleaseDC(nullptr, screen);
  std::error_code error;
  fs::remove_all(folder, error);
  return 0;
}
