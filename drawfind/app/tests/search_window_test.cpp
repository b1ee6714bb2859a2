// End to end under Wine: Drawfind scans an NTFS image and searches it as
// the name is typed.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <regex>
#include <set>
#include <string>

#include "resource.h"
#include "wintest/program_under_test.h"

namespace {

std::wstring ItemText(HWND list, int row, int column) { return wintest::ListViewText(list, row, column); }

std::wstring StatusText(HWND window) { return wintest::WindowText(GetDlgItem(window, IDC_STATUS_BAR)); }

class SearchWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(drawfind_.Start(L"Drawfind.exe"));
    window_ = drawfind_.WaitForWindow(L"Draftix搜图V2.3");
    ASSERT_NE(window_, nullptr);
    list_ = GetDlgItem(window_, IDC_RESULT_LIST);
    // The start-up scan ends with the first search over the default drawing types.
    for (int i = 0; i < 200 && StatusText(window_).find(L"个结果") == std::wstring::npos; ++i) Sleep(50);
    ASSERT_NE(StatusText(window_).find(L"个结果"), std::wstring::npos) << "scan did not finish";
  }

  // Types a name and returns the shown rows as "name|extension|folder".
  std::set<std::wstring> Type(const wchar_t* name) {
    SetDlgItemTextW(window_, IDC_NAME_BOX, name);
    wintest::Settle(window_, 100);
    std::set<std::wstring> rows;
    const int count = static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      rows.insert(ItemText(list_, row, 0) + L"|" + ItemText(list_, row, 1) + L"|" + ItemText(list_, row, 2));
    }
    return rows;
  }

  void ChooseTypeGroup(int entry) {
    HWND group = GetDlgItem(window_, IDC_TYPE_GROUP);
    SendMessageW(group, CB_SETCURSEL, entry, 0);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDC_TYPE_GROUP, CBN_SELCHANGE), reinterpret_cast<LPARAM>(group));
  }

  wintest::CProgramUnderTest drawfind_;
  HWND window_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(SearchWindow, ListsTheImagesVolumeAndDrawingsAsTheNameIsTyped) {
  EXPECT_EQ(SendDlgItemMessageW(window_, IDC_DIRECTORY_LIST, LVM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(ItemText(GetDlgItem(window_, IDC_DIRECTORY_LIST), 0, 0), L"NTFS (D:)");

  EXPECT_EQ(Type(L"plan"), (std::set<std::wstring>{L"site plan.dwg|dwg|D:\\projects\\plans\\"}));
  EXPECT_EQ(Type(L"图"), (std::set<std::wstring>{L"图纸.dwg|dwg|D:\\projects\\"}));
  EXPECT_EQ(Type(L"*.dxf"), std::set<std::wstring>{}) << "with extensions given, names match base names";
  ChooseTypeGroup(4);
  EXPECT_EQ(Type(L"*.dxf"), (std::set<std::wstring>{L"floor.dxf|dxf|D:\\projects\\plans\\"}));
  EXPECT_EQ(StatusText(window_), L"1 个结果!");
  wintest::Settle(window_);
  EXPECT_TRUE(wintest::SaveScreenshot(window_, wintest::ScreenshotFolder() + L"drawfind_search_dxf.png"));
}

TEST_F(SearchWindow, TypeGroupsSwitchTheExtensionFilter) {
  ChooseTypeGroup(1);  // documents
  EXPECT_EQ(Type(L"plan"), (std::set<std::wstring>{L"plan notes.doc|doc|D:\\docs\\"}));
  ChooseTypeGroup(4);  // everything, folders too
  EXPECT_EQ(Type(L"plan"), (std::set<std::wstring>{L"plans||D:\\projects\\", L"site plan.dwg|dwg|D:\\projects\\plans\\",
                                                   L"plan notes.doc|doc|D:\\docs\\"}));
  EXPECT_EQ(Type(L""), std::set<std::wstring>{}) << "an empty name with no extensions shows the hint";
  EXPECT_EQ(StatusText(window_).rfind(L"请输入文件名。", 0), 0u);
}

TEST_F(SearchWindow, SizeAndTimeColumnsComeFromTheFileRecords) {
  ChooseTypeGroup(4);
  ASSERT_EQ(Type(L"site plan"), (std::set<std::wstring>{L"site plan.dwg|dwg|D:\\projects\\plans\\"}));
  EXPECT_EQ(ItemText(list_, 0, 3), L"1.00 MB");
  ASSERT_EQ(Type(L"tiny"), (std::set<std::wstring>{L"tiny.pdf|pdf|D:\\docs\\"}));
  EXPECT_EQ(ItemText(list_, 0, 3), L"1023 B");
  // The times are those of the file name attribute, which is written when the file is made.
  const std::wregex shown(L"20[0-9]{2}年[01][0-9]月[0-3][0-9]日 [0-2][0-9]时[0-5][0-9]分");
  EXPECT_TRUE(std::regex_match(ItemText(list_, 0, 4), shown)) << ItemText(list_, 0, 4);
  EXPECT_TRUE(std::regex_match(ItemText(list_, 0, 5), shown)) << ItemText(list_, 0, 5);
}

TEST_F(SearchWindow, TheDirectoryPanelRestrictsResults) {
  ChooseTypeGroup(4);
  EXPECT_EQ(Type(L"plan").size(), 3u);
  HWND directories = GetDlgItem(window_, IDC_DIRECTORY_LIST);
  ASSERT_TRUE(wintest::ListViewSetCheck(directories, 0, false));
  EXPECT_EQ(Type(L"plans"), std::set<std::wstring>{}) << "no checked row: no results";
  ASSERT_TRUE(wintest::ListViewSetCheck(directories, 0, true));
  EXPECT_EQ(Type(L"plan").size(), 3u);
}

TEST_F(SearchWindow, TheFilterPanelKeepsFilesOfTheChosenSize) {
  ChooseTypeGroup(4);
  EXPECT_GT(Type(L"?*").size(), 3u);
  SendMessageW(window_, WM_COMMAND, ID_TOGGLE_FILTER_PANEL, 0);
  SendDlgItemMessageW(window_, IDC_SIZE_CHECK, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(window_, WM_COMMAND, IDC_SIZE_CHECK, 0);
  SendDlgItemMessageW(window_, IDC_SIZE_COMPARISON, CB_SETCURSEL, 3, 0);  // at least
  SetDlgItemTextW(window_, IDC_SIZE_NUMBER, L"1");
  SendDlgItemMessageW(window_, IDC_SIZE_UNIT, CB_SETCURSEL, 2, 0);  // MB
  // Posted: a message box about the settings would otherwise block the test.
  PostMessageW(window_, WM_COMMAND, IDC_FILTER_BUTTON, 0);
  wintest::Settle(window_);
  ASSERT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(ItemText(list_, 0, 0), L"site plan.dwg");
  EXPECT_EQ(StatusText(window_), L"1 个结果!");
  wintest::Settle(window_);
  EXPECT_TRUE(wintest::SaveScreenshot(window_, wintest::ScreenshotFolder() + L"drawfind_filtered.png"));
  EXPECT_EQ(Type(L"floor").size(), 1u) << "typing leaves the filtered state and searches again";
}

TEST_F(SearchWindow, ClosingResetsTheSearchToDrawings) {
  ChooseTypeGroup(4);
  Type(L"plan");
  PostMessageW(window_, WM_CLOSE, 0, 0);
  wintest::Settle(window_);
  EXPECT_FALSE(IsWindowVisible(window_));
  PostMessageW(window_, WM_USER + 1000, 0, 0);
  wintest::Settle(window_);
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 3) << "every dwg, dxf and dwf file";
}

}  // namespace
