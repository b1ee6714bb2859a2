// drawfind-cli bench: scan + link + sort of a generated volume against sorting the same names as
// std::u16string, memory per record, and each kind of search against a memmem scan over one
// contiguous buffer of the same packed names, before and after laying records out in list order.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "drawfind/cli/search_command.h"
#include "drawfind/database/database.h"
#include "drawfind/database/packed_name.h"
#include "drawfind/search/search.h"
#include "drawfind/testing/synthetic_volume.h"

namespace drawfind {

namespace {

// The machine running the benchmark is shared, so every figure is the CPU time of this thread:
// time spent waiting for another process's turn would only add noise to both sides of a ratio.
struct Clock {
  using time_point = double;
  static double now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
  }
};

double Seconds(double since) {
  return Clock::now() - since;
}

class QuietView : public CSearchView {
 public:
  void ShowStatus(const std::u16string&) override {}
  void SetItemCount(size_t) override {}
};

struct BenchQuery {
  const char* label;
  std::u16string name, extensions;
  std::string needle;  // what the memmem baseline looks for
};

// Best of three runs.
template <typename Run>
double Best(const Run& run) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    run();
    best = std::min(best, Seconds(start));
  }
  return best;
}

}  // namespace

int RunBenchCommand(const CliOptions& options, std::FILE* out, std::FILE*) {
  const uint64_t count = options.syntheticCount;
  std::fprintf(out, "drawfind bench: %llu synthetic records, seed %llu\n",
               static_cast<unsigned long long>(count),
               static_cast<unsigned long long>(options.seed));
  CSilentInterface ui;
  CDatabase database(&ui);
  auto volume = std::make_unique<test::CSyntheticVolume>(count, options.seed);
  auto start = Clock::now();
  volume->PrepareEnumeration(kEnumOutputSize);
  std::fprintf(
      out,
      "(CPU time of the measuring thread throughout) generating the volume's enumeration"
      " batches: %.3f s, not counted in the scan, which copies them out as a driver does\n",
      Seconds(start));
  database.OpenVolume(u'C', std::move(volume));
  database.exts().BuildFromScratch();

  start = Clock::now();
  database.ScanVolume(2);
  double scan = Seconds(start);
  start = Clock::now();
  database.Link();
  double link = Seconds(start);
  // The same names as std::u16string in the order the scan left them (the naive reference).
  std::vector<std::u16string> names;
  names.reserve(database.folders().Count() + database.files().Count());
  std::string packedBuffer;
  size_t packedBytes = 0;
  database.folders().ForEach([&](uint8_t* f) {
    names.push_back(database.FolderName(f));
    packedBytes += FolderRecord::NameLength(f);
  });
  database.files().ForEach([&](uint8_t* f) {
    names.push_back(database.FileName(f));
    packedBytes += FileRecord::NameLength(f);
  });
  start = Clock::now();
  database.Sort();
  double sort = Seconds(start);
  database.ready = true;

  start = Clock::now();
  std::sort(names.begin(), names.end());
  double naive = Seconds(start);
  names.clear();
  names.shrink_to_fit();

  size_t records = database.folders().Count() + database.files().Count();
  double perRecord = static_cast<double>(database.BytesInUse() - packedBytes) / records;
  std::fprintf(out, "records kept: %zu folders, %zu files (%zu skipped)\n",
               database.folders().Count(), database.files().Count(), database.SkippedRecords());
  std::fprintf(out,
               "scan %.3f s + link %.3f s + sort %.3f s = %.3f s; naive u16string sort %.3f s;"
               " ratio %.2f (goal <= 1.0)\n",
               scan, link, sort, scan + link + sort, naive, (scan + link + sort) / naive);
  std::fprintf(out,
               "memory: %.1f bytes per record beyond the packed name (goal <= 40); "
               "packed names %.1f bytes per record\n",
               perRecord, static_cast<double>(packedBytes) / records);

  // One contiguous buffer of the same packed names, in list order.
  packedBuffer.reserve(packedBytes);
  database.folders().ForEach([&](uint8_t* f) {
    packedBuffer.append(reinterpret_cast<const char*>(FolderRecord::Name(f)),
                        FolderRecord::NameLength(f));
  });
  database.files().ForEach([&](uint8_t* f) {
    packedBuffer.append(reinterpret_cast<const char*>(FileRecord::Name(f)),
                        FileRecord::NameLength(f));
  });

  const BenchQuery queries[] = {
      {"plain ASCII \"data\"", u"data", u"", "data"},
      {"Chinese \"中\"", u"中", u"", EncodeName(u"中")},
      {"\"*.dwg\"", u"*.dwg", u"", "dwg"},
      {"fixed \"?ata????\"", u"?ata????", u"", "ata"},
      {"mixed \"*fig*d?ta*\"", u"*fig*d?ta*", u"", "fig"},
  };
  QuietView view;
  CSearch search(&database, &view);
  search.SetDirectoryRows({{true, MakeKey(2, kVolumeRootRecord), true}}, 1);
  for (int layout = 0; layout < 2; ++layout) {
    if (layout == 1) {
      start = Clock::now();
      database.CompactInListOrder();
      std::fprintf(out, "laying records out in list order: %.3f s\n", Seconds(start));
    }
    std::fprintf(out, "search, %s:\n",
                 layout == 0 ? "records as scanned" : "records in list order");
    for (const BenchQuery& q : queries) {
      size_t results = 0;
      double ours = Best([&] {
        search.Search(q.name, q.extensions, true);
        results = search.ResultCount();
      });
      size_t hits = 0;
      double baseline = Best([&] {
        hits = 0;
        const char* p = packedBuffer.data();
        const char* end = p + packedBuffer.size();
        while (const void* found = memmem(p, end - p, q.needle.data(), q.needle.size())) {
          ++hits;
          p = static_cast<const char*>(found) + 1;
        }
      });
      std::fprintf(out,
                   "  %-24s %8.1f ms  %9zu results | memmem %7.1f ms (%zu hits) | ratio %5.2f"
                   " (goal <= 3)\n",
                   q.label, ours * 1000, results, baseline * 1000, hits, ours / baseline);
    }
  }
  return 0;
}

}  // namespace drawfind
