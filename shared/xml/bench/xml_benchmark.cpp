// Parsing speed side by side with pugixml on the same documents, and the
// cost of AddElement as a parent fills up.
//
// Both parsers get the same document: CXmlDocument its UTF-16 text (as the
// programs hold it), pugixml the UTF-8 bytes of that text (its native form;
// a second pugixml run takes the UTF-16 bytes and converts them itself).
// The main runs copy their input first (SetText of a const string,
// load_buffer); the "InPlace" runs hand over a copy made outside the timing
// (SetText of a moved string, load_buffer_inplace), so they time the parse
// alone. MB/s is counted on the UTF-8 size for every run, so the ratio of
// two figures is the ratio of their times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "shared/base/text.h"
#include "shared/xml/xml_document.h"

namespace {

constexpr size_t kTargetBytes = 10 * 1000 * 1000;

struct Document {
  std::u16string text;
  std::string utf8;
};

// A library catalogue: items with a few attributes and child fields.
Document MakeCatalogue() {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n";
  for (int i = 0; out.size() < kTargetBytes; ++i) {
    std::string n = std::to_string(i);
    out += "  <item id=\"" + n + "\" type=\"dir\">\r\n";
    out += "    <name>\xE5\x9B\xBE\xE5\xBA\x93 " + n + "</name>\r\n";
    out +=
        "    <url>http://gallery.example/oss/lib_" + n + ".zip?sig=a1b2&amp;t=" + n + "</url>\r\n";
    out += "    <ver>2.3." + n + "</ver>\r\n";
    out += "    <size>" + std::to_string(100000 + i * 37) + "</size>\r\n";
    out += "    <describe>\xE5\xBB\xBA\xE7\xAD\x91\xE5\x9B\xBE\xE5\x9D\x97 block library &lt;" + n +
           "&gt; with doors, windows and stairs</describe>\r\n";
    out += "  </item>\r\n";
  }
  out += "</root>\r\n";
  return {base::Utf8ToUtf16(out), out};
}

// Elements that carry everything in attributes.
Document MakeAttributeHeavy() {
  std::string out = "<root>\r\n";
  for (int i = 0; out.size() < kTargetBytes; ++i) {
    std::string n = std::to_string(i);
    out += "<Item path=\"D:\\Blocks\\\xE9\x97\xA8\\door_" + n +
           ".dwg\" des=\"\xE5\x8D\x95\xE5\xBC\x80\xE9\x97\xA8 " + n + "\" name='door_" + n +
           "' w=\"900\" h=\"2100\" layer=\"A-DOOR\" scale=\"1.0\" angle=\"0\"" + " owner=\"lib" +
           std::to_string(i % 17) + "\" time=\"2026-12-12 10:00:" + std::to_string(i % 60) +
           "\" flag=\"1\"/>\r\n";
  }
  out += "</root>\r\n";
  return {base::Utf8ToUtf16(out), out};
}

const Document& Catalogue() {
  static const Document document = MakeCatalogue();
  return document;
}
const Document& AttributeHeavy() {
  static const Document document = MakeAttributeHeavy();
  return document;
}

void SetRate(benchmark::State& state, const Document& document) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document.utf8.size()));
  state.counters["MB/s"] = benchmark::Counter(double(document.utf8.size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void Ours(benchmark::State& state, const Document& (*make)()) {
  const Document& document = make();
  for (auto _ : state) {
    CXmlDocument parsed;
    bool ok = parsed.SetText(document.text);
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("not well-formed");
  }
  SetRate(state, document);
}

void PugiUtf8(benchmark::State& state, const Document& (*make)()) {
  const Document& document = make();
  for (auto _ : state) {
    pugi::xml_document parsed;
    auto result = parsed.load_buffer(document.utf8.data(), document.utf8.size(),
                                     pugi::parse_default, pugi::encoding_utf8);
    if (!result) state.SkipWithError("pugixml failed");
  }
  SetRate(state, document);
}

void PugiUtf16(benchmark::State& state, const Document& (*make)()) {
  const Document& document = make();
  for (auto _ : state) {
    pugi::xml_document parsed;
    auto result = parsed.load_buffer(document.text.data(), document.text.size() * 2,
                                     pugi::parse_default, pugi::encoding_utf16_le);
    if (!result) state.SkipWithError("pugixml failed");
  }
  SetRate(state, document);
}

void OursInPlace(benchmark::State& state, const Document& (*make)()) {
  const Document& document = make();
  for (auto _ : state) {
    state.PauseTiming();
    std::u16string copy = document.text;
    auto parsed = std::make_unique<CXmlDocument>();
    state.ResumeTiming();
    if (!parsed->SetText(std::move(copy))) state.SkipWithError("not well-formed");
    state.PauseTiming();
    parsed.reset();
    state.ResumeTiming();
  }
  SetRate(state, document);
}

void PugiInPlace(benchmark::State& state, const Document& (*make)()) {
  const Document& document = make();
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy = document.utf8;
    pugi::xml_document parsed;
    state.ResumeTiming();
    auto result = parsed.load_buffer_inplace(copy.data(), copy.size(), pugi::parse_default,
                                             pugi::encoding_utf8);
    if (!result) state.SkipWithError("pugixml failed");
    state.PauseTiming();
    parsed.reset();
    state.ResumeTiming();
  }
  SetRate(state, document);
}

BENCHMARK_CAPTURE(Ours, catalogue, Catalogue)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PugiUtf8, catalogue, Catalogue)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PugiUtf16, catalogue, Catalogue)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, attributes, AttributeHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PugiUtf8, attributes, AttributeHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PugiUtf16, attributes, AttributeHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursInPlace, catalogue, Catalogue)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PugiInPlace, catalogue, Catalogue)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursInPlace, attributes, AttributeHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PugiInPlace, attributes, AttributeHeavy)->Unit(benchmark::kMillisecond);

// Builds root and then state.range(0) items, one AddElement each.
void AddElements(benchmark::State& state) {
  for (auto _ : state) {
    CXmlDocument document;
    document.AddElement(u"root");
    document.EnterElement();
    for (int64_t i = 0; i < state.range(0); ++i) document.AddElement(u"item", u"value");
    benchmark::DoNotOptimize(document.GetText().data());
  }
  state.counters["s/item"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(AddElements)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the figures side by side.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // CPU time: the machine is shared, so wall time carries others' load.
      m_seconds[run.benchmark_name()] = run.GetAdjustedCPUTime() / 1e3;  // reported in ms
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nSummary (MB/s on the UTF-8 size of each document)\n");
    for (const char* name : {"catalogue", "attributes"}) {
      const Document& document = std::string(name) == "catalogue" ? Catalogue() : AttributeHeavy();
      double mb = double(document.utf8.size()) / 1e6;
      double ours = Seconds(std::string("Ours/") + name);
      double pugi8 = Seconds(std::string("PugiUtf8/") + name);
      double pugi16 = Seconds(std::string("PugiUtf16/") + name);
      if (ours <= 0 || pugi8 <= 0 || pugi16 <= 0) continue;
      std::printf(
          "  %-10s %4.1f MB: CXmlDocument %6.1f MB/s | pugixml UTF-8 %6.1f MB/s (ratio %.2f) |"
          " pugixml UTF-16 %6.1f MB/s (ratio %.2f)\n",
          name, mb, mb / ours, mb / pugi8, pugi8 / ours, mb / pugi16, pugi16 / ours);
      double oursInPlace = Seconds(std::string("OursInPlace/") + name);
      double pugiInPlace = Seconds(std::string("PugiInPlace/") + name);
      if (oursInPlace > 0 && pugiInPlace > 0) {
        std::printf(
            "  %-10s in place: CXmlDocument %6.1f MB/s | pugixml UTF-8 %6.1f MB/s (ratio %.2f)\n",
            name, mb / oursInPlace, mb / pugiInPlace, pugiInPlace / oursInPlace);
      }
    }
    double small = Seconds("AddElements/10000"), large = Seconds("AddElements/100000");
    if (small > 0 && large > 0) {
      std::printf(
          "  AddElement: 10,000 items %.1f ms, 100,000 items %.1f ms (x%.1f for 10x items)\n",
          small * 1e3, large * 1e3, large / small);
    }
    std::printf("  ratio = pugixml time / CXmlDocument time (above 1: CXmlDocument is faster)\n");
  }

 private:
  double Seconds(const std::string& name) const {
    auto it = m_seconds.find(name);
    return it == m_seconds.end() ? 0 : it->second;
  }
  std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
