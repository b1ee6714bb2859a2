// The database and search figures as Google benchmarks, each beside its reference in one run:
// scan + link + sort of a generated volume beside std::sort of the same names as std::u16string
// (plain code-unit order), and each kind of search beside a memmem scan over one contiguous
// buffer of the same packed names. DRAWFIND_BENCH_RECORDS sets the volume size (1,000,000).
// drawfind-cli bench prints the same figures with memory per record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drawfind/database/database.h"
#include "drawfind/database/packed_name.h"
#include "drawfind/search/search.h"
#include "drawfind/testing/synthetic_volume.h"

namespace drawfind {
namespace {

uint64_t RecordCount() {
  const char* text = std::getenv("DRAWFIND_BENCH_RECORDS");
  uint64_t n = text ? std::strtoull(text, nullptr, 10) : 0;
  return n > 0 ? n : 1000000;
}

// One generated volume, its enumeration made once; every database borrows it.
test::CSyntheticVolume& PreparedVolume() {
  static test::CSyntheticVolume* volume = [] {
    auto* v = new test::CSyntheticVolume(RecordCount(), 1);
    v->PrepareEnumeration(kEnumOutputSize);
    return v;
  }();
  return *volume;
}

class QuietView : public CSearchView {
 public:
  void ShowStatus(const std::u16string&) override {}
  void SetItemCount(size_t) override {}
};

CSilentInterface g_ui;

std::unique_ptr<CDatabase> OpenDatabase() {
  auto database = std::make_unique<CDatabase>(&g_ui);
  database->OpenVolume(u'C', std::make_unique<test::CBorrowedVolume>(&PreparedVolume()));
  database->exts().BuildFromScratch();
  return database;
}

// A scanned, linked and sorted database laid out in list order (as the program keeps it), with
// the names in scan order as UTF-16 strings and in list order as one packed buffer.
struct Scanned {
  std::unique_ptr<CDatabase> database;
  std::vector<std::u16string> namesInScanOrder;
  std::string packedNames;
};

Scanned& SharedDatabase() {
  static Scanned* scanned = [] {
    auto* s = new Scanned{OpenDatabase(), {}, {}};
    CDatabase& d = *s->database;
    d.ScanVolume(2);
    d.Link();
    d.folders().ForEach([&](uint8_t* f) { s->namesInScanOrder.push_back(d.FolderName(f)); });
    d.files().ForEach([&](uint8_t* f) { s->namesInScanOrder.push_back(d.FileName(f)); });
    d.Sort();
    d.CompactInListOrder();
    d.ready = true;
    d.folders().ForEach([&](uint8_t* f) {
      s->packedNames.append(reinterpret_cast<const char*>(FolderRecord::Name(f)),
                            FolderRecord::NameLength(f));
    });
    d.files().ForEach([&](uint8_t* f) {
      s->packedNames.append(reinterpret_cast<const char*>(FileRecord::Name(f)),
                            FileRecord::NameLength(f));
    });
    return s;
  }();
  return *scanned;
}

void BM_ScanLinkSort(benchmark::State& state) {
  PreparedVolume();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CDatabase> database = OpenDatabase();
    state.ResumeTiming();
    database->ScanVolume(2);
    database->Link();
    database->Sort();
    state.PauseTiming();
    database.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ScanLinkSort)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NaiveU16StringSort(benchmark::State& state) {
  const std::vector<std::u16string>& names = SharedDatabase().namesInScanOrder;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::u16string> copy = names;
    state.ResumeTiming();
    std::sort(copy.begin(), copy.end());
    state.PauseTiming();
    copy = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NaiveU16StringSort)->Unit(benchmark::kMillisecond)->Iterations(3);

struct BenchQuery {
  const char* label;
  std::u16string name;
  std::string needle;  // what the memmem baseline looks for
};
const BenchQuery kQueries[] = {
    {"plain ASCII data", u"data", "data"},
    {"Chinese 中", u"中", EncodeName(u"中")},
    {"*.dwg", u"*.dwg", "dwg"},
    {"fixed ?ata????", u"?ata????", "ata"},
    {"mixed *fig*d?ta*", u"*fig*d?ta*", "fig"},
};

void BM_Search(benchmark::State& state) {
  const BenchQuery& q = kQueries[state.range(0)];
  CDatabase& database = *SharedDatabase().database;
  QuietView view;
  CSearch search(&database, &view);
  search.SetDirectoryRows({{true, MakeKey(2, kVolumeRootRecord), true}}, 1);
  for (auto _ : state) {
    search.Search(q.name, u"", true);
    benchmark::DoNotOptimize(search.ResultCount());
  }
  state.SetLabel(q.label);
}
BENCHMARK(BM_Search)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_MemmemBaseline(benchmark::State& state) {
  const BenchQuery& q = kQueries[state.range(0)];
  const std::string& buffer = SharedDatabase().packedNames;
  for (auto _ : state) {
    size_t hits = 0;
    const char* p = buffer.data();
    const char* end = p + buffer.size();
    while (const void* found = memmem(p, end - p, q.needle.data(), q.needle.size())) {
      ++hits;
      p = static_cast<const char*>(found) + 1;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetLabel(q.label);
}
BENCHMARK(BM_MemmemBaseline)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drawfind

BENCHMARK_MAIN();
