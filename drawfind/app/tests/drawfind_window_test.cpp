// End to end under Wine: the resident search window's life cycle.
#include <gtest/gtest.h>

#include "resource.h"
#include "wintest/program_under_test.h"

namespace {

constexpr wchar_t kTitle[] = L"Draftix搜图V2.3";

std::wstring ControlText(HWND window, int id) {
  wchar_t text[1100] = {};
  GetDlgItemTextW(window, id, text, 1100);
  return text;
}

class DrawfindWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(drawfind_.Start(L"Drawfind.exe"));
    window_ = drawfind_.WaitForWindow(kTitle);
    ASSERT_NE(window_, nullptr);
    wintest::Settle(window_);
  }
  bool IsShown(int id) const { return IsWindowVisible(GetDlgItem(window_, id)); }

  wintest::CProgramUnderTest drawfind_;
  HWND window_ = nullptr;
};

TEST_F(DrawfindWindow, StartsWithTheSearchRowAndDefaults) {
  EXPECT_EQ(GetMenu(window_), nullptr) << "the menu bar is removed";
  EXPECT_TRUE(IsShown(IDC_NAME_BOX));
  EXPECT_TRUE(IsShown(IDC_TYPE_GROUP));
  EXPECT_FALSE(IsShown(IDC_EXTENSION_BOX));
  EXPECT_FALSE(IsShown(IDC_DIRECTORY_LIST));
  EXPECT_FALSE(IsShown(IDC_FILTER_BUTTON));
  EXPECT_EQ(ControlText(window_, IDC_EXTENSION_BOX), L"dwg dxf dwf");
  EXPECT_NE(GetDlgItem(window_, IDC_STATUS_BAR), nullptr);
  EXPECT_EQ(SendDlgItemMessageW(window_, IDC_TYPE_GROUP, CB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(SendDlgItemMessageW(window_, IDC_TYPE_GROUP, CB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(wintest::SaveScreenshot(window_, wintest::ScreenshotFolder() + L"drawfind_start.png"));
}

TEST_F(DrawfindWindow, TypeGroupsSetTheExtensionText) {
  const wchar_t* expected[] = {L"dwg dxf dwf", L"doc docx xls xlsx ppt pptx pdf zip rar",
                               L"mp3 wav mid asf mpg avi tti wma cda rm mp4 rmvb ra wmv fla mpeg "
                               L"dat mpa vob mov flv",
                               L"jpg jpeg bmp png gif ico", L""};
  HWND group = GetDlgItem(window_, IDC_TYPE_GROUP);
  for (int entry = 4; entry >= 0; --entry) {
    SendMessageW(group, CB_SETCURSEL, entry, 0);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDC_TYPE_GROUP, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(group));
    EXPECT_EQ(ControlText(window_, IDC_EXTENSION_BOX), expected[entry]) << entry;
  }
}

TEST_F(DrawfindWindow, PanelsMoveTheSearchRowAndExcludeEachOther) {
  auto nameTop = [&] {
    RECT box;
    GetWindowRect(GetDlgItem(window_, IDC_NAME_BOX), &box);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&box), 2);
    return box.top;
  };
  EXPECT_EQ(nameTop(), 2);
  SendMessageW(window_, WM_COMMAND, ID_TOGGLE_DIRECTORY_PANEL, 0);
  EXPECT_EQ(nameTop(), 170);
  EXPECT_TRUE(IsShown(IDC_DIRECTORY_LIST));
  EXPECT_TRUE(IsShown(IDC_CHECK_ALL_VOLUMES));
  wintest::Settle(window_);
  EXPECT_TRUE(wintest::SaveScreenshot(window_, wintest::ScreenshotFolder() + L"drawfind_directory_panel.png"));

  SendMessageW(window_, WM_COMMAND, ID_TOGGLE_FILTER_PANEL, 0);
  EXPECT_EQ(nameTop(), 145);
  EXPECT_FALSE(IsShown(IDC_DIRECTORY_LIST));
  EXPECT_TRUE(IsShown(IDC_FILTER_BUTTON));
  EXPECT_TRUE(IsShown(IDC_ATTR_SYSTEM));
  EXPECT_EQ(ControlText(window_, IDC_SIZE_NUMBER), L"0");
  wintest::Settle(window_);
  EXPECT_TRUE(wintest::SaveScreenshot(window_, wintest::ScreenshotFolder() + L"drawfind_filter_panel.png"));

  SendMessageW(window_, WM_COMMAND, ID_TOGGLE_FILTER_PANEL, 0);
  EXPECT_EQ(nameTop(), 2);
  EXPECT_FALSE(IsShown(IDC_FILTER_BUTTON));
}

TEST_F(DrawfindWindow, CannotBeMadeSmallerThan800By600) {
  SetWindowPos(window_, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  RECT frame;
  GetWindowRect(window_, &frame);
  EXPECT_GE(frame.right - frame.left, 800);
  EXPECT_GE(frame.bottom - frame.top, 600);
}

TEST_F(DrawfindWindow, CloseHidesAndResetsThenASecondStartShowsItAgain) {
  SetDlgItemTextW(window_, IDC_NAME_BOX, L"plan");
  SendDlgItemMessageW(window_, IDC_TYPE_GROUP, CB_SETCURSEL, 3, 0);
  PostMessageW(window_, WM_CLOSE, 0, 0);
  wintest::Settle(window_);
  EXPECT_FALSE(IsWindowVisible(window_));
  EXPECT_FALSE(drawfind_.WaitForExit(0)) << "closing only hides";
  EXPECT_EQ(ControlText(window_, IDC_NAME_BOX), L"");
  EXPECT_EQ(SendDlgItemMessageW(window_, IDC_TYPE_GROUP, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(ControlText(window_, IDC_EXTENSION_BOX), L"dwg dxf dwf");

  wintest::CProgramUnderTest second;
  ASSERT_TRUE(second.Start(L"Drawfind.exe"));
  DWORD exitCode = 1;
  EXPECT_TRUE(second.WaitForExit(15000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  wintest::Settle(window_);
  EXPECT_TRUE(IsWindowVisible(window_));
}

TEST_F(DrawfindWindow, CopyData1817ShowsTheWindowAndAnswers1817) {
  ShowWindow(window_, SW_HIDE);
  COPYDATASTRUCT data{1817, 0, nullptr};
  EXPECT_EQ(SendMessageW(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1817);
  EXPECT_TRUE(IsWindowVisible(window_));
  COPYDATASTRUCT other{42, 0, nullptr};
  EXPECT_EQ(SendMessageW(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other)), 0);
}

}  // namespace
