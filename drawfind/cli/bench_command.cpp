// drawfind-cli bench: scan + link + sort of a generated volume against sorting the same names as
// std::u16string, memory per record, and each kind of search against a plain substring scan
// (memmem where the C library has it) over one contiguous buffer of the same packed names,
// before and after laying records out in list order. With --capacity: how many records the
// whole start-up holds before memory runs out (the figure that matters in the 32-bit program).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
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
// Windows counts thread time in 10-ms steps, too coarse for a search: there the figures are
// wall time, best of three.
double Now() {
#ifdef _WIN32
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#else
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}

double Seconds(double since) {
  return Now() - since;
}

#ifdef _WIN32
constexpr char kClockName[] = "wall time";
#else
constexpr char kClockName[] = "CPU time of the measuring thread";
#endif

class QuietView : public CSearchView {
 public:
  void ShowStatus(const std::u16string&) override {}
  void SetItemCount(size_t) override {}
};

struct BenchQuery {
  const char* label;
  std::u16string name, extensions;
  std::string needle;  // what the baseline scan looks for
};

// Best of three runs.
template <typename Run>
double Best(const Run& run) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    double start = Now();
    run();
    best = std::min(best, Seconds(start));
  }
  return best;
}

#ifdef __GLIBC__
constexpr char kBaselineName[] = "memmem";
size_t CountOccurrences(const std::string& buffer, const std::string& needle) {
  size_t hits = 0;
  const char* p = buffer.data();
  const char* end = p + buffer.size();
  while (const void* found = memmem(p, end - p, needle.data(), needle.size())) {
    ++hits;
    p = static_cast<const char*>(found) + 1;
  }
  return hits;
}
#else
// The C library of the Windows build has no memmem.
constexpr char kBaselineName[] = "string_view::find";
size_t CountOccurrences(const std::string& buffer, const std::string& needle) {
  size_t hits = 0;
  const std::string_view text(buffer);
  for (size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + 1)) {
    ++hits;
  }
  return hits;
}
#endif

// The program's whole start-up (scan, link, sort, and the layout in list order when memory
// allows it) over a generated volume of `count` records; false when memory ran out on the way.
bool StartUpFits(uint64_t count, uint64_t seed, double* bytesPerRecord) {
  CSilentInterface ui;
  CDatabase database(&ui);
  database.OpenVolume(u'C', std::make_unique<test::CSyntheticVolume>(count, seed));
  try {
    if (!database.exts().BuildFromScratch() || !database.Scan()) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  *bytesPerRecord = static_cast<double>(database.BytesInUse()) /
                    static_cast<double>(database.folders().Count() + database.files().Count());
  return true;
}

int RunCapacity(const CliOptions& options, std::FILE* out) {
  std::fprintf(out, "drawfind bench --capacity: %zu-bit build, seed %llu\n", sizeof(void*) * 8,
               static_cast<unsigned long long>(options.seed));
  uint64_t fits = 0, fails = 0;
  double bytes = 0;
  for (uint64_t count = 1000000; !fails && count <= 1000000000; count *= 2) {
    double tried = 0;
    bool fit = StartUpFits(count, options.seed, &tried);
    std::fprintf(out, "  %llu records: %s\n", static_cast<unsigned long long>(count),
                 fit ? "fit" : "out of memory");
    std::fflush(out);
    (fit ? fits : fails) = count;
    if (fit) bytes = tried;
  }
  // Bisect to within 2 %.
  while (fails && fails - fits > fits / 50) {
    uint64_t middle = fits + (fails - fits) / 2;
    double tried = 0;
    bool fit = StartUpFits(middle, options.seed, &tried);
    std::fprintf(out, "  %llu records: %s\n", static_cast<unsigned long long>(middle),
                 fit ? "fit" : "out of memory");
    std::fflush(out);
    (fit ? fits : fails) = middle;
    if (fit) bytes = tried;
  }
  std::fprintf(out,
               "records that fit: %llu (the start-up of %llu runs out of memory); "
               "%.1f bytes per record in the private heap at that size\n",
               static_cast<unsigned long long>(fits), static_cast<unsigned long long>(fails),
               bytes);
  return 0;
}

}  // namespace

int RunBenchCommand(const CliOptions& options, std::FILE* out, std::FILE*) {
  if (options.capacity) return RunCapacity(options, out);
  const uint64_t count = options.syntheticCount;
  std::fprintf(out, "drawfind bench: %llu synthetic records, seed %llu, %zu-bit build\n",
               static_cast<unsigned long long>(count),
               static_cast<unsigned long long>(options.seed), sizeof(void*) * 8);
  CSilentInterface ui;
  CDatabase database(&ui);
  auto volume = std::make_unique<test::CSyntheticVolume>(count, options.seed);
  double start = Now();
  volume->PrepareEnumeration(kEnumOutputSize);
  std::fprintf(
      out,
      "(%s throughout) generating the volume's enumeration"
      " batches: %.3f s, not counted in the scan, which copies them out as a driver does\n",
      kClockName, Seconds(start));
  database.OpenVolume(u'C', std::move(volume));
  database.exts().BuildFromScratch();

  start = Now();
  database.ScanVolume(2);
  double scan = Seconds(start);
  start = Now();
  database.Link();
  double link = Seconds(start);
  // The same names as std::u16string in the order the scan left them (the naive reference).
  std::vector<std::u16string> names;
  names.reserve(database.folders().Count() + database.files().Count());
  size_t packedBytes = 0;
  database.folders().ForEach([&](uint8_t* f) {
    names.push_back(database.FolderName(f));
    packedBytes += FolderRecord::NameLength(f);
  });
  database.files().ForEach([&](uint8_t* f) {
    names.push_back(database.FileName(f));
    packedBytes += FileRecord::NameLength(f);
  });
  start = Now();
  database.Sort();
  double sort = Seconds(start);
  database.ready = true;

  start = Now();
  std::sort(names.begin(), names.end());
  double naive = Seconds(start);
  names.clear();
  names.shrink_to_fit();

  size_t records = database.folders().Count() + database.files().Count();
  std::fprintf(out, "records kept: %zu folders, %zu files (%zu skipped)\n",
               database.folders().Count(), database.files().Count(), database.SkippedRecords());
  std::fprintf(out,
               "scan %.3f s + link %.3f s + sort %.3f s = %.3f s; naive u16string sort %.3f s;"
               " ratio %.2f (goal <= 0.6)\n",
               scan, link, sort, scan + link + sort, naive, (scan + link + sort) / naive);
  std::fprintf(out,
               "memory: %.1f bytes per record in the private heap, of which packed names %.1f\n",
               static_cast<double>(database.BytesInUse()) / static_cast<double>(records),
               static_cast<double>(packedBytes) / static_cast<double>(records));

  // One contiguous buffer of the same packed names, in list order.
  std::string packedBuffer;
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
      start = Now();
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
      double baseline = Best([&] { hits = CountOccurrences(packedBuffer, q.needle); });
      std::fprintf(out, "  %-24s %8.1f ms  %9zu results | %s %7.1f ms (%zu hits) | ratio %5.2f\n",
                   q.label, ours * 1000, results, kBaselineName, baseline * 1000, hits,
                   ours / baseline);
    }
  }
  return 0;
}

}  // namespace drawfind
