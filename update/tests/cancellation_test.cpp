#include "update/core/cancellation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace update {
namespace {

TEST(Cancellation, GrantedUntilTheWorkCommits) {
  CCancellation before;
  EXPECT_TRUE(before.Request());
  EXPECT_TRUE(before.Requested());
  EXPECT_FALSE(before.Commit());
  EXPECT_FALSE(before.SetAbort([] {}));
  EXPECT_TRUE(before.WaitFor(std::chrono::milliseconds(0)));

  CCancellation after;
  EXPECT_FALSE(after.WaitFor(std::chrono::milliseconds(1)));
  EXPECT_TRUE(after.Commit());
  EXPECT_FALSE(after.Request());
  EXPECT_FALSE(after.Requested());
}

TEST(Cancellation, TheAbortRunsOnceAndOnlyWhileRegistered) {
  CCancellation cancel;
  int runs = 0;
  ASSERT_TRUE(cancel.SetAbort([&] { ++runs; }));
  EXPECT_FALSE(cancel.ClearAbort());  // not run
  ASSERT_TRUE(cancel.SetAbort([&] { ++runs; }));
  EXPECT_TRUE(cancel.Request());
  EXPECT_TRUE(cancel.Request());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(cancel.ClearAbort());  // it ran: the worker must not close twice
}

// The worker registers and clears its abort around each blocking call while the window asks it
// to stop: the action runs at most once, and never once ClearAbort has returned.
TEST(Cancellation, RequestsFromAnotherThread) {
  for (int round = 0; round < 200; ++round) {
    CCancellation cancel;
    std::atomic<int> runs{0};
    std::atomic<bool> registered{false};
    std::atomic<bool> ranUnregistered{false};
    std::thread worker([&] {
      for (int call = 0; call < 50; ++call) {
        registered = true;
        if (!cancel.SetAbort([&] {
              if (!registered) ranUnregistered = true;
              ++runs;
            })) {
          registered = false;
          break;
        }
        std::this_thread::yield();
        cancel.ClearAbort();
        registered = false;
        if (cancel.Requested()) break;
      }
    });
    if (round % 2) std::this_thread::yield();
    cancel.Request();
    worker.join();
    EXPECT_LE(runs.load(), 1);
    EXPECT_FALSE(ranUnregistered.load());
  }
}

TEST(Cancellation, WaitForWakesOnARequest) {
  CCancellation cancel;
  std::thread window([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel.Request();
  });
  EXPECT_TRUE(cancel.WaitFor(std::chrono::seconds(30)));
  window.join();
}

}  // namespace
}  // namespace update
