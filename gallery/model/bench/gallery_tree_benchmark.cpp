// The full load of the category tree (LoadGalleryTree) over a library root of 10,000 and
// 100,000 blocks, side by side with the reference of a plain recursive listing of the same
// folders with std::filesystem. The load lists, sorts in the Chinese order and builds nodes;
// its goal is at most 1.5 times the listing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gallery/model/gallery_tree.h"
#include "shared/base/text.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLibraries = 9;
constexpr int kCategories = 18;

class CNoEvents : public gallery::CGalleryTreeEvents {
 public:
  void OnTreeLoaded() override {}
  void SetNewFolderEnabled(bool) override {}
  void OnFavouritesReloaded() override {}
  void OnCategoryReloaded(gallery::GalleryNode*) override {}
  void OnLibraryReloaded(gallery::GalleryNode*) override {}
};

// A data folder whose library root holds `blocks` empty drawings spread over nine
// libraries of eighteen categories, with Chinese names as real libraries have.
const fs::path& DataFolder(int blocks) {
  static std::vector<std::pair<int, fs::path>> made;
  for (const auto& [count, folder] : made) {
    if (count == blocks) return folder;
  }
  const fs::path data = fs::temp_directory_path() / ("dx_tree_benchmark_" + std::to_string(blocks));
  const fs::path root = data / "Blocara";
  if (!fs::exists(root / "Show.xml")) {
    fs::remove_all(data);
    std::string show = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n";
    const int perCategory = blocks / (kLibraries * kCategories) + 1;
    int written = 0;
    for (int library = 0; library < kLibraries; ++library) {
      const std::string libraryName = "建筑图库" + std::to_string(library);
      show += "<item>" + libraryName + "</item>\r\n";
      for (int category = 0; category < kCategories; ++category) {
        const fs::path folder = root / libraryName / ("门窗分类" + std::to_string(category));
        fs::create_directories(folder);
        for (int block = 0; block < perCategory && written < blocks; ++block, ++written) {
          std::ofstream(folder / ("平开门" + std::to_string(block) + ".dwg"));
        }
      }
    }
    std::ofstream(root / "Show.xml", std::ios::binary) << show << "</root>\r\n";
  }
  made.emplace_back(blocks, data);
  return made.back().second;
}

void BM_LoadGalleryTree(benchmark::State& state) {
  const fs::path& data = DataFolder(int(state.range(0)));
  CNoEvents events;
  gallery::CGalleryTree tree(base::Utf8ToUtf16(data.string()), events);
  size_t libraries = 0;
  for (auto _ : state) {
    tree.LoadGalleryTree();
    libraries += tree.Root()->dirs.size();
  }
  benchmark::DoNotOptimize(libraries);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LoadGalleryTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reference: every path below the library root, listed recursively and kept.
void BM_ReferenceRecursiveListing(benchmark::State& state) {
  const fs::path root = DataFolder(int(state.range(0))) / "Blocara";
  size_t entries = 0;
  for (auto _ : state) {
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
      paths.push_back(entry.path().string());
    }
    entries += paths.size();
  }
  benchmark::DoNotOptimize(entries);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReferenceRecursiveListing)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
