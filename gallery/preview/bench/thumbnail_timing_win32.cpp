// Thumbnails for 1,000 sample drawings under Wine or Windows: the time per
// item to read the preview and make the thumbnail, next to making thumbnails
// from the no-preview picture alone (no file access) as the reference. Then
// the time from a category click to the first visible page of the grid for a
// category of 10,000 blocks, next to one of 100 blocks as the reference: the
// grid is virtual, so the first page should cost the same.
// Google Benchmark is not built for Windows here, so this program times the
// loops itself and prints one line each.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gallery/controls/win/tests/gallery_test_window.h"
#include "gallery/preview/win/thumbnail_win32.h"
#include "gallery/views/win/dwg_list_view.h"
#include "shared/base/gdi_object_win32.h"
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

// What a category click does to the grid (new paths, shown, painted), timed until the
// first page is on screen with its pictures.
void TimeFirstPage(const char* name, const std::vector<std::wstring>& drawings, size_t blocks) {
  std::vector<std::u16string> paths;
  for (size_t i = 0; i < blocks; ++i) {
    const std::wstring& path = drawings[i % drawings.size()];
    paths.emplace_back(path.begin(), path.end());
  }
  dx::test::CHostDialog host;
  if (!host.Open(760, 480)) return;
  dx::CDWGListView grid(dx::test::GalleryDisplay());
  grid.Create(host.Handle(), 2213, RECT{113, 72, 113 + 617, 72 + 343});
  grid.Show(SW_HIDE);
  dx::test::Pump(100);
  LARGE_INTEGER start, end;
  ::QueryPerformanceCounter(&start);
  grid.SetBlockFiles(paths);
  grid.Show(SW_SHOW);
  ::UpdateWindow(grid.Handle());
  ::QueryPerformanceCounter(&end);
  std::printf("%-34s %6zu items %9.1f ms to the first page, %llu pictures made\n", name, blocks,
              Seconds(start, end) * 1e3, static_cast<unsigned long long>(grid.PicturesMade()));
  host.EndDialog(0);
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
  base::CWindowDc screenDc(nullptr);
  HDC screen = screenDc.Get();
  Time("read preview", [&](int i) {
    base::CBitmap preview(dx::ReadDwgPreview(screen, paths[size_t(i)].c_str()));
    return bool(preview);
  });
  Time("read preview + make thumbnail", [&](int i) {
    base::CBitmap preview(dx::ReadDwgPreview(screen, paths[size_t(i)].c_str()));
    base::CBitmap thumbnail(dx::MakeThumbnail(screen, preview.Get(), 0, 0, 1.0f));
    return bool(thumbnail);
  });
  Time("reference: make from no-preview", [&](int) {
    base::CBitmap thumbnail(dx::MakeThumbnail(screen, dx::GetNoPreviewBitmap(1.0f), 0, 0, 1.0f));
    return bool(thumbnail);
  });
  TimeFirstPage("category click: 10,000 blocks", paths, 10000);
  TimeFirstPage("reference: 100 blocks", paths, 100);
  std::error_code error;
  fs::remove_all(folder, error);
  return 0;
}
