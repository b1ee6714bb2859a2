#include "update/core/download_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace update {
namespace {

TEST(DownloadProgress, TwentyReadsOfAHundredKilobytes) {
  const int64_t total = 2048000;
  std::vector<int> shown;
  for (uint64_t done = kDownloadReadSize; done <= total; done += kDownloadReadSize) {
    shown.push_back(DownloadPercent(done, total));
  }
  std::vector<int> expected;
  for (int p = 5; p <= 95; p += 5) expected.push_back(p);
  expected.push_back(95);  // 100 % waits for the install
  EXPECT_EQ(shown, expected);
}

TEST(DownloadProgress, GuardsUnknownAndTinyLengths) {
  struct Case {
    uint64_t done;
    int64_t total;
    int percent;
  } cases[] = {
      {500, 0, 0},     {500, -1, 0},      // length unknown
      {300, 600, 50},  {600, 600, 95},    // under 1 KB: counted in bytes
      {1023, 2048, 0}, {5000, 2048, 95},  // whole kilobytes; more than announced
      {0, 1 << 20, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadPercent(c.done, c.total), c.percent);
}

}  // namespace
}  // namespace update
