// Local search over a tree of 100,000 blocks (10 libraries of 18 categories), side by side
// with the reference: a plain case-insensitive substring scan over the same names held in
// one vector. The search also walks the tree and builds a row per match.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "gallery/model/gallery_paths.h"
#include "gallery/model/search/block_search.h"
#include "shared/base/text.h"

namespace {

using gallery::GalleryNode;

constexpr int kLibraries = 10;
constexpr int kCategories = 18;
constexpr int kBlocks = 100'000;

struct Sample {
  std::unique_ptr<GalleryNode> root;
  std::vector<std::u16string> names;
};

std::u16string Number(int value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

const Sample& Blocks() {
  static const Sample sample = [] {
    static const char16_t* const kStems[] = {u"平开门", u"推拉窗", u"Door", u"Window",
                                             u"办公桌", u"Chair",  u"楼梯", u"Stair-Rail"};
    Sample out;
    out.root = std::make_unique<GalleryNode>(u"", u"Blocara", u"D:\\Blocara", gallery::kTypeFolder);
    // Built in the order the tree loader builds it: a category, then its blocks.
    int block = 0;
    for (int l = 0; l < kLibraries; ++l) {
      const std::u16string name = u"图库" + Number(l);
      GalleryNode* library = gallery::AddChildNode(
          *out.root, std::make_unique<GalleryNode>(u"Blocara", name, out.root->path + u"\\" + name,
                                                   gallery::kTypeFolder));
      for (int c = 0; c < kCategories; ++c) {
        const std::u16string categoryName = Number(c) + u"..分类" + Number(c);
        GalleryNode* category = gallery::AddChildNode(
            *library, std::make_unique<GalleryNode>(name, categoryName,
                                                    library->path + u"\\" + categoryName,
                                                    gallery::kTypeFolder));
        const int end = kBlocks * (l * kCategories + c + 1) / (kLibraries * kCategories);
        for (; block < end; ++block) {
          const std::u16string blockName = std::u16string(kStems[block % 8]) + u"-M" + Number(block);
          gallery::AddChildNode(
              *category, std::make_unique<GalleryNode>(categoryName, blockName,
                                                       category->path + u"\\" + blockName + u".dwg",
                                                       gallery::kTypeBlock));
          out.names.push_back(blockName);
        }
      }
    }
    return out;
  }();
  return sample;
}

// Texts: a rare match, a common ASCII one in other letter case, one found nowhere.
const char16_t* const kTexts[] = {u"m4242", u"DOOR", u"zzz"};

void BM_LocalSearch(benchmark::State& state) {
  const Sample& sample = Blocks();
  const char16_t* text = kTexts[state.range(0)];
  gallery::CBlockSearch search(u"D:\\Blocara");
  size_t found = 0;
  for (auto _ : state) found = search.RunLocalSearch(*sample.root, text);
  state.counters["matches"] = double(found);
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks);
}
BENCHMARK(BM_LocalSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ReferenceVectorScan(benchmark::State& state) {
  const Sample& sample = Blocks();
  const char16_t* text = kTexts[state.range(0)];
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::u16string& name : sample.names) {
      found += base::FindIgnoringAsciiCase(name, text) != std::u16string_view::npos;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = double(found);
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks);
}
BENCHMARK(BM_ReferenceVectorScan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
