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
      {300, 600, 50},  {600, 600, 95},    // under 1 KB: counted in bytes
      {1023, 2048, 0}, {5000, 2048, 95},  // whole kilobytes; more than announced
      {0, 1 << 20, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadPercent(c.done, c.total), c.percent);
}

// Without a length the bar creeps: it moves with every read, never backwards, and stays short
// of 95, which the end of the download may not reach before the install.
TEST(DownloadProgress, CreepsWithoutALength) {
  EXPECT_EQ(DownloadPercent(0, -1), 0);
  EXPECT_EQ(DownloadPercent(4 << 20, 0), 47);  // half way to 95 after 4 MiB
  int previous = 0;
  bool moved = false;
  for (uint64_t done = kDownloadReadSize; done <= (uint64_t(1) << 40); done *= 2) {
    int percent = DownloadPercent(done, -1);
    EXPECT_GE(percent, previous) << done;
    EXPECT_LT(percent, 95) << done;
    moved = moved || percent > previous;
    previous = percent;
  }
  EXPECT_TRUE(moved);
  EXPECT_GE(previous, 90);
  EXPECT_GT(DownloadPercent(2 * kDownloadReadSize, -1), DownloadPercent(kDownloadReadSize, -1));
}

}  // namespace
}  // namespace update
