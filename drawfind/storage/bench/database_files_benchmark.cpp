// The database files against the scan they replace, on generated volumes of 1,000,000 and
// 10,000,000 records: saving (image built and written), loading (ext.db and ntfsqs.db read and
// every record checked and placed), and the reference, a fresh scan + link + sort of the same
// records. Also the file's bytes per record against the database's bytes per record in memory,
// and how fast journal records apply with the lists at 10,000,000 entries.
//
// Goals, as ratios of figures of this one run: loading takes at most a fifth of the scan +
// link + sort; the file is under 60 % of the in-memory size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "drawfind/journal/journal_apply.h"
#include "drawfind/storage/database_store.h"
#include "drawfind/testing/synthetic_volume.h"

namespace drawfind {
namespace {

constexpr uint64_t kSeed = 20261212;

// One generated volume, a database scanned from it and that database's files, per size.
struct Prepared {
  std::unique_ptr<test::CSyntheticVolume> volume;
  CSilentInterface ui;
  std::unique_ptr<CDatabase> database;
  std::filesystem::path folder;
  std::unique_ptr<CDatabaseStore> store;

  std::unique_ptr<CDatabase> OpenDatabase() {
    auto fresh = std::make_unique<CDatabase>(&ui);
    fresh->OpenVolume(u'C', std::make_unique<test::CBorrowedVolume>(volume.get()));
    return fresh;
  }
  size_t Records() const { return database->folders().Count() + database->files().Count(); }
};

std::map<uint64_t, std::unique_ptr<Prepared>> g_prepared;

Prepared& Prepare(uint64_t count) {
  std::unique_ptr<Prepared>& p = g_prepared[count];
  if (p) return *p;
  p = std::make_unique<Prepared>();
  p->volume = std::make_unique<test::CSyntheticVolume>(count, kSeed);
  p->volume->PrepareEnumeration(kEnumOutputSize);
  p->database = p->OpenDatabase();
  p->database->exts().BuildFromScratch();
  p->database->Scan();
  p->folder =
      std::filesystem::temp_directory_path() / ("dx_files_benchmark_" + std::to_string(count) +
                                                "_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(p->folder);
  p->store = std::make_unique<CDatabaseStore>(p->folder.u16string() + u"/");
  p->store->Save(*p->database);
  p->store->PromoteStagingCopies();
  return *p;
}

void RemovePrepared() {
  for (auto& [count, prepared] : g_prepared) {
    std::error_code ignored;
    std::filesystem::remove_all(prepared->folder, ignored);
  }
  g_prepared.clear();
}

void ScanLinkSort(benchmark::State& state) {
  Prepared& p = Prepare(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CDatabase> database = p.OpenDatabase();
    database->exts().BuildFromScratch();
    state.ResumeTiming();
    database->ScanVolume(2);
    database->Link();
    database->Sort();
    state.PauseTiming();
    database.reset();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(p.Records());
}

void Save(benchmark::State& state) {
  Prepared& p = Prepare(state.range(0));
  for (auto _ : state) p.store->Save(*p.database);
  double records = static_cast<double>(p.Records());
  double fileBytes = static_cast<double>(std::filesystem::file_size(p.folder / "ntfsqs_s.db"));
  state.counters["file B/record"] = fileBytes / records;
  state.counters["memory B/record"] = static_cast<double>(p.database->BytesInUse()) / records;
}

void Load(benchmark::State& state) {
  Prepared& p = Prepare(state.range(0));
  bool loaded = true;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CDatabase> database = p.OpenDatabase();
    state.ResumeTiming();
    loaded = loaded && p.store->Load(*database, nullptr) == LoadOutcome::kLoaded &&
             database->files().Count() == p.database->files().Count();
    state.PauseTiming();
    database.reset();
    state.ResumeTiming();
  }
  if (!loaded) state.SkipWithError("the stored database did not load");
}

// Creates and deletes files in folders all over the tree, as journal records do.
void ApplyJournalRecords(benchmark::State& state) {
  Prepared& p = Prepare(state.range(0));
  std::vector<uint32_t> folders;
  p.database->map().ForEach([&](const MapEntry& e) {
    if (e.value != kNullRef) folders.push_back(e.key & kRecordNumberMask);
  });
  CJournalApplier applier(p.database.get(), nullptr);
  std::mt19937 random(7);
  constexpr uint32_t kBatch = 20000;
  std::vector<std::u16string> names(kBatch / 2);
  std::vector<uint32_t> parents(kBatch / 2);
  uint32_t firstNumber = 0x7000000;
  for (auto _ : state) {
    state.PauseTiming();
    for (uint32_t i = 0; i < kBatch / 2; ++i) {
      std::string text = "journal record " + std::to_string(random() % 1000000) + ".dwg";
      names[i].assign(text.begin(), text.end());
      parents[i] = folders[random() % folders.size()];
    }
    state.ResumeTiming();
    for (uint32_t i = 0; i < kBatch / 2; ++i) {
      applier.ApplyRecord(2, 0, kUsnReasonFileCreate | kUsnReasonClose, firstNumber + i, parents[i],
                          names[i].data(), static_cast<uint32_t>(names[i].size()));
    }
    for (uint32_t i = 0; i < kBatch / 2; ++i) {
      applier.ApplyRecord(2, 0, kUsnReasonFileDelete | kUsnReasonClose, firstNumber + i, parents[i],
                          names[i].data(), static_cast<uint32_t>(names[i].size()));
    }
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(kBatch),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  state.counters["list entries"] = static_cast<double>(p.Records());
}

// The machine is shared: each figure is the best of a few runs (CPU time of this thread).
double Least(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}
// One timed pass per repetition, best of three, in milliseconds.
void BestOfThree(benchmark::internal::Benchmark* b) {
  b->Repetitions(3)->ComputeStatistics("min", Least)->Unit(benchmark::kMillisecond);
}
BENCHMARK(ScanLinkSort)->Arg(1000000)->Arg(10000000)->Iterations(1)->Apply(BestOfThree);
BENCHMARK(Save)->Arg(1000000)->Arg(10000000)->Iterations(1)->Apply(BestOfThree);
BENCHMARK(Load)->Arg(1000000)->Arg(10000000)->Iterations(1)->Apply(BestOfThree);
BENCHMARK(ApplyJournalRecords)->Arg(10000000)->Iterations(5)->Apply(BestOfThree);

// Prints the usual table, then the goals as ratios of this run's figures.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "min") continue;
      std::string key = run.run_name.function_name + "/" + run.run_name.args;
      // CPU time: the machine is shared, so wall time carries others' load.
      m_seconds[key] = run.GetAdjustedCPUTime() / 1e3;
      for (const auto& [name, counter] : run.counters) m_counters[key + " " + name] = counter.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nSummary\n");
    for (const char* size : {"1000000", "10000000"}) {
      double scan = Seconds("ScanLinkSort/" + std::string(size));
      double load = Seconds("Load/" + std::string(size));
      double save = Seconds("Save/" + std::string(size));
      double file = Counter("Save/" + std::string(size) + " file B/record");
      double memory = Counter("Save/" + std::string(size) + " memory B/record");
      if (scan <= 0 || load <= 0 || memory <= 0) continue;
      std::printf(
          "  %8s records: scan+link+sort %.3f s | load %.3f s (%.2f of the scan, goal <= 0.20)"
          " | save %.3f s\n"
          "                    file %.1f B/record | memory %.1f B/record (file %.0f %% of memory,"
          " goal < 60 %%)\n",
          size, scan, load, load / scan, save, file, memory, 100 * file / memory);
    }
    double rate = Counter("ApplyJournalRecords/10000000 records/s");
    if (rate > 0) std::printf("  journal records applied with 10,000,000 records: %.0f/s\n", rate);
  }

 private:
  double Seconds(const std::string& name) const {
    auto it = m_seconds.find(name);
    return it == m_seconds.end() ? 0 : it->second;
  }
  double Counter(const std::string& name) const {
    auto it = m_counters.find(name);
    return it == m_counters.end() ? 0 : it->second;
  }
  std::map<std::string, double> m_seconds;
  std::map<std::string, double> m_counters;
};

}  // namespace
}  // namespace drawfind

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  drawfind::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  drawfind::RemovePrepared();
  return 0;
}
