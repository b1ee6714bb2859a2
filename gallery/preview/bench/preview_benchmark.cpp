// Reading the preview of 1,000 sample drawings from disk: the reader, which
// touches only the seeker, the block head, the entry table and the bitmap,
// side by side with the reference of reading each whole file first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gallery/preview/dwg_preview_reader.h"
#include "tools/dwggen/dwg_sample_writer.h"

namespace {

namespace fs = std::filesystem;
constexpr int kDrawings = 1000;

// Sample drawings with a realistic 180 x 120 preview behind 64 KiB of
// drawing data, as real drawings keep far more than their preview.
const std::vector<fs::path>& Drawings() {
  static const std::vector<fs::path> paths = [] {
    const fs::path folder = fs::temp_directory_path() / "dx_preview_benchmark";
    fs::create_directories(folder);
    std::vector<fs::path> out;
    for (int i = 0; i < kDrawings; ++i) {
      std::vector<uint8_t> bytes = dx::BuildDwgSample(
          dx::MakeDrawingPicture(180, 120, uint32_t(i), i % 7 == 3), dx::DwgVariant::kGood);
      bytes.resize(bytes.size() + 64 * 1024, 0x5A);
      const fs::path path = folder / ("block" + std::to_string(i) + ".dwg");
      dx::WriteBytesToFile(path, bytes);
      out.push_back(path);
    }
    return out;
  }();
  return paths;
}

class CStdioByteSource : public dx::CByteSource {
 public:
  explicit CStdioByteSource(const fs::path& path) : m_file(std::fopen(path.c_str(), "rb")) {
    if (m_file && std::fseek(m_file, 0, SEEK_END) == 0) m_size = uint64_t(std::ftell(m_file));
  }
  ~CStdioByteSource() override {
    if (m_file) std::fclose(m_file);
  }
  uint64_t Size() const override { return m_size; }
  bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
    return m_file && std::fseek(m_file, long(offset), SEEK_SET) == 0 &&
           std::fread(buffer, 1, count, m_file) == count;
  }

 private:
  std::FILE* m_file;
  uint64_t m_size = 0;
};

void BM_ReadPreviewBlockOnly(benchmark::State& state) {
  const std::vector<fs::path>& paths = Drawings();
  size_t found = 0;
  for (auto _ : state) {
    for (const fs::path& path : paths) {
      CStdioByteSource file(path);
      dx::DwgPreviewBitmap bitmap;
      found += dx::ReadDwgPreviewBitmap(file, bitmap);
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(int64_t(state.iterations()) * kDrawings);
}
BENCHMARK(BM_ReadPreviewBlockOnly)->Unit(benchmark::kMillisecond);

// Reference: load each whole file, then find the preview in memory.
void BM_ReferenceReadWholeFile(benchmark::State& state) {
  const std::vector<fs::path>& paths = Drawings();
  size_t found = 0;
  for (auto _ : state) {
    for (const fs::path& path : paths) {
      std::vector<uint8_t> bytes(fs::file_size(path));
      std::FILE* whole = std::fopen(path.c_str(), "rb");
      const size_t got = whole ? std::fread(bytes.data(), 1, bytes.size(), whole) : 0;
      if (whole) std::fclose(whole);
      dx::CMemoryByteSource file(bytes.data(), got);
      dx::DwgPreviewBitmap bitmap;
      found += dx::ReadDwgPreviewBitmap(file, bitmap);
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(int64_t(state.iterations()) * kDrawings);
}
BENCHMARK(BM_ReferenceReadWholeFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
