// ExtractZip of a 50 MB library package beside the distribution's unzip on the same archive,
// each into an empty folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "gallery/net/zip_package.h"
#include "shared/base/file.h"
#include "shared/base/text.h"

namespace {

// A library of 320 drawings of 256 KiB, each part noise and part zeros, as DWG files deflate:
// about 50 MB packed, 80 MB unpacked. Made once per run.
const std::string& Package() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/dx_zip_bench_XXXXXX";
    std::string root = mkdtemp(pattern) ? pattern : "/tmp/dx_zip_bench";
    std::mt19937 random(12);
    for (int i = 0; i < 320; ++i) {
      std::string drawing(256 * 1024, '\0');
      for (size_t j = 0; j < 160 * 1024; ++j) drawing[j] = static_cast<char>(random());
      std::string path = root + "/src/图库/类" + std::to_string(i % 8) + "/" + std::to_string(i) + ".dwg";
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      base::WriteFileAtomically(base::Utf8ToUtf16(path), drawing);
    }
    gallery::MakeZip(base::Utf8ToUtf16(root + "/src"), base::Utf8ToUtf16(root + "/package.zip"),
                     std::nullopt);
    return root;
  }();
  return folder;
}

void EmptyTarget(const std::string& target) {
  std::filesystem::remove_all(target);
  std::filesystem::create_directories(target);
}

void BM_ExtractZip(benchmark::State& state) {
  const std::string& root = Package();
  std::string target = root + "/ours";
  // The per-entry lines go to the standard output; keep them off the report.
  fflush(stdout);
  int saved = dup(1);
  int null = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    state.PauseTiming();
    EmptyTarget(target);
    dup2(null, 1);
    state.ResumeTiming();
    gallery::ExtractZip(base::Utf8ToUtf16(root + "/package.zip"), base::Utf8ToUtf16(target), nullptr);
    fflush(stdout);
    state.PauseTiming();
    dup2(saved, 1);
    state.ResumeTiming();
  }
  close(null);
  close(saved);
  state.counters["MB"] = double(std::filesystem::file_size(root + "/package.zip")) / 1e6;
}

void BM_UnzipTool(benchmark::State& state) {
  const std::string& root = Package();
  std::string target = root + "/unzip";
  std::string command = "unzip -qo " + root + "/package.zip -d " + target;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyTarget(target);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  }
  state.counters["MB"] = double(std::filesystem::file_size(root + "/package.zip")) / 1e6;
}

BENCHMARK(BM_ExtractZip)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_UnzipTool)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
