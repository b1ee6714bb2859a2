// End to end under Wine: the resident search window's life cycle.
#include <gtest/gtest.h>

#include "drawfind/res/resource.h"
#include "tools/wintest/wintest/program_under_test.h"

namespace {

// Must equal the dialog's kDrawfindTitle, since WaitForWindow finds the window by title.
constexpr wchar_t kTitle[] = L"Draftix搜图V2.3";

std::wstring ControlText(HWND window, int id) {
  // Larger than the name box's 1024-character limit, so no control text is cut short.
  wchar_t text[1100] = {};
  GetDlgItemTextW(window, id, text, 1100);
  return text;
}

class DrawfindWindow : public ::testing::Test {
 protected:
  // Each test starts its own process and waits for the window to settle before checking.
  void SetUp() override {
    ASSERT_TRUE(m_drawfind.Start(L"Drawfind.exe"));
    m_window = m_drawfind.WaitForWindow(kTitle);
    ASSERT_NE(m_window, nullptr);
    wintest::Settle(m_window);
  }
  bool IsShown(int id) const { return IsWindowVisible(GetDlgItem(m_window, id)); }

  wintest::CProgramUnderTest m_drawfind;
  HWND m_window = nullptr;
};

TEST_F(DrawfindWindow, StartsWithTheSearchRowAndDefaults) {
  EXPECT_EQ(GetMenu(m_window), nullptr) << "the menu bar is removed";
  EXPECT_TRUE(IsShown(IDC_NAME_BOX));
  EXPECT_TRUE(IsShown(IDC_TYPE_GROUP));
  // The extension box shares the type group's rectangle in the layout and starts hidden, though it
  // holds the default text.
  EXPECT_FALSE(IsShown(IDC_EXTENSION_BOX));
  EXPECT_FALSE(IsShown(IDC_DIRECTORY_LIST));
  EXPECT_FALSE(IsShown(IDC_FILTER_BUTTON));
  EXPECT_EQ(ControlText(m_window, IDC_EXTENSION_BOX), L"dwg dxf dwf");
  EXPECT_NE(GetDlgItem(m_window, IDC_STATUS_BAR), nullptr);
  // Five entries, one per kTypeGroups element, with the first selected.
  EXPECT_EQ(SendDlgItemMessageW(m_window, IDC_TYPE_GROUP, CB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(SendDlgItemMessageW(m_window, IDC_TYPE_GROUP, CB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(
      wintest::SaveScreenshot(m_window, wintest::ScreenshotFolder() + L"drawfind_start.png"));
}

TEST_F(DrawfindWindow, TypeGroupsSetTheExtensionText) {
  const wchar_t* expected[] = {L"dwg dxf dwf", L"doc docx xls xlsx ppt pptx pdf zip rar",
                               L"mp3 wav mid asf mpg avi tti wma cda rm mp4 rmvb ra wmv fla mpeg "
                               L"dat mpa vob mov flv",
                               L"jpg jpeg bmp png gif ico", L""};
  HWND group = GetDlgItem(m_window, IDC_TYPE_GROUP);
  // Walks from the last entry down to 0, so the test ends with the default group and its text.
  for (int entry = 4; entry >= 0; --entry) {
    SendMessageW(group, CB_SETCURSEL, entry, 0);
    // Setting the selection by message sends no notification, so CBN_SELCHANGE is sent by hand as
    // the combo box would send it.
    SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(IDC_TYPE_GROUP, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(group));
    EXPECT_EQ(ControlText(m_window, IDC_EXTENSION_BOX), expected[entry]) << entry;
  }
}

TEST_F(DrawfindWindow, PanelsMoveTheSearchRowAndExcludeEachOther) {
  auto nameTop = [&] {
    RECT box;
    GetWindowRect(GetDlgItem(m_window, IDC_NAME_BOX), &box);
    MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&box), 2);
    return box.top;
  };
  // The tops 2, 170 and 145 come from SearchRowTop for no panel, the directory panel and the
  // filter panel.
  EXPECT_EQ(nameTop(), 2);
  SendMessageW(m_window, WM_COMMAND, ID_TOGGLE_DIRECTORY_PANEL, 0);
  EXPECT_EQ(nameTop(), 170);
  EXPECT_TRUE(IsShown(IDC_DIRECTORY_LIST));
  EXPECT_TRUE(IsShown(IDC_CHECK_ALL_VOLUMES));
  wintest::Settle(m_window);
  EXPECT_TRUE(wintest::SaveScreenshot(
      m_window, wintest::ScreenshotFolder() + L"drawfind_directory_panel.png"));

  // Opening the filter panel while the directory panel is open replaces it.
  SendMessageW(m_window, WM_COMMAND, ID_TOGGLE_FILTER_PANEL, 0);
  EXPECT_EQ(nameTop(), 145);
  EXPECT_FALSE(IsShown(IDC_DIRECTORY_LIST));
  EXPECT_TRUE(IsShown(IDC_FILTER_BUTTON));
  EXPECT_TRUE(IsShown(IDC_ATTR_SYSTEM));
  EXPECT_EQ(ControlText(m_window, IDC_SIZE_NUMBER), L"0");
  wintest::Settle(m_window);
  EXPECT_TRUE(wintest::SaveScreenshot(m_window,
                                      wintest::ScreenshotFolder() + L"drawfind_filter_panel.png"));

  // Toggling the open panel again closes it and returns the row to the top.
  SendMessageW(m_window, WM_COMMAND, ID_TOGGLE_FILTER_PANEL, 0);
  EXPECT_EQ(nameTop(), 2);
  EXPECT_FALSE(IsShown(IDC_FILTER_BUTTON));
}

TEST_F(DrawfindWindow, CannotBeMadeSmallerThan800By600) {
  // The WM_GETMINMAXINFO minimum overrides the requested 300 by 200 size.
  SetWindowPos(m_window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  RECT frame;
  GetWindowRect(m_window, &frame);
  EXPECT_GE(frame.right - frame.left, 800);
  EXPECT_GE(frame.bottom - frame.top, 600);
}

TEST_F(DrawfindWindow, CloseHidesAndResetsThenASecondStartShowsItAgain) {
  SetDlgItemTextW(m_window, IDC_NAME_BOX, L"plan");
  SendDlgItemMessageW(m_window, IDC_TYPE_GROUP, CB_SETCURSEL, 3, 0);
  // Posted, so Settle lets the window process it before the checks.
  PostMessageW(m_window, WM_CLOSE, 0, 0);
  wintest::Settle(m_window);
  EXPECT_FALSE(IsWindowVisible(m_window));
  EXPECT_FALSE(m_drawfind.WaitForExit(0)) << "closing only hides";
  // Hide cleared the name, reselected the first group and restored the default extensions.
  EXPECT_EQ(ControlText(m_window, IDC_NAME_BOX), L"");
  EXPECT_EQ(SendDlgItemMessageW(m_window, IDC_TYPE_GROUP, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(ControlText(m_window, IDC_EXTENSION_BOX), L"dwg dxf dwf");

  wintest::CProgramUnderTest second;
  // A second start must exit with code 0 and leave the first window visible again.
  ASSERT_TRUE(second.Start(L"Drawfind.exe"));
  DWORD exitCode = 1;
  EXPECT_TRUE(second.WaitForExit(15000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  wintest::Settle(m_window);
  EXPECT_TRUE(IsWindowVisible(m_window));
}

TEST_F(DrawfindWindow, CopyData1817ShowsTheWindowAndAnswers1817) {
  ShowWindow(m_window, SW_HIDE);
  // The reply must echo this dwData, and any other value must get 0.
  COPYDATASTRUCT data{1817, 0, nullptr};
  EXPECT_EQ(SendMessageW(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1817);
  EXPECT_TRUE(IsWindowVisible(m_window));
  COPYDATASTRUCT other{42, 0, nullptr};
  // dwData 42 is left unhandled, so SendMessage returns 0.
  EXPECT_EQ(SendMessageW(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other)), 0);
}

}  // namespace
