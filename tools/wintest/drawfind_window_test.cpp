// End to end: Drawfind starts under Wine, shows its window and closes.
#include <gtest/gtest.h>

#include "wintest/program_under_test.h"

namespace {

TEST(DrawfindWindow, ShowsTitledWindowAndClosesOnRequest) {
  wintest::CProgramUnderTest drawfind;
  ASSERT_TRUE(drawfind.Start(L"Drawfind.exe"));
  HWND window = drawfind.WaitForWindow(L"Draftix搜图V2.3");
  ASSERT_NE(window, nullptr);
  wintest::Settle(window);
  EXPECT_TRUE(wintest::SaveScreenshot(window, wintest::ScreenshotFolder() + L"drawfind_start.png"));

  PostMessageW(window, WM_CLOSE, 0, 0);
  DWORD exitCode = 1;
  EXPECT_TRUE(drawfind.WaitForExit(10000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace
