// Workers share one transport object and run zip operations side by side (the gallery's
// result downloads, library worker and share packing). Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gallery/net/curl_transport.h"
#include "gallery/net/tests/capture_server.h"
#include "gallery/net/tests/net_test_support.h"
#include "gallery/net/zip_package.h"

namespace gallery {
namespace {

using nettest::CScratchFolder;
using nettest::ReadText;
using nettest::WriteText;

// A 50000-byte file is zipped once before the threads start. Each of the four workers then
// downloads under its own name, unpacks the same archive into its own folder and packs it again,
// so only the transport object and the source archive are shared.
TEST(ConcurrencyTest, WorkersShareATransportAndExtractSideBySide) {
  nettest::CCaptureServer server([](const std::string&) { return nettest::HttpReply(200, "drawing"); });
  CScratchFolder folder;
  WriteText(folder.Path("src/A/b.dwg"), std::string(50000, 'b'));
  ASSERT_TRUE(MakeZip(folder.Wide("src"), folder.Wide("p.zip"), std::nullopt));
  CCurlTransport shared;
  constexpr int kWorkers = 4;
  std::vector<int> results(kWorkers, 0);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      std::string name = std::to_string(w);
      bool ok = shared.Download(base::Utf8ToUtf16(server.Address() + "/r" + name + ".dwg"),
                                folder.Wide("d" + name + ".dwg"), nullptr, uint16_t(w));
      ok = ok && ExtractZip(folder.Wide("p.zip"), folder.Wide("out" + name), nullptr);
      ok = ok && MakeZip(folder.Wide("out" + name), folder.Wide("s" + name + ".zip"), std::u16string());
      // Each worker writes only its own slot, and join orders those writes before the checks
      // below.
      results[w] = ok ? 1 : 0;
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (int w = 0; w < kWorkers; ++w) {
    std::string name = std::to_string(w);
    EXPECT_EQ(results[w], 1) << w;
    // The server answers every path with "drawing", so each download must hold exactly that text.
    EXPECT_EQ(ReadText(folder.Path("d" + name + ".dwg")), "drawing");
    EXPECT_EQ(ReadText(folder.Path("out" + name + "/A/b.dwg")), std::string(50000, 'b'));
  }
}

}  // namespace
}  // namespace gallery
