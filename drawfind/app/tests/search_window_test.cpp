// End to end under Wine: Drawfind scans an NTFS image and searches it as
// the name is typed.
#include <windows.h>
// The SDK headers below need windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "drawfind/drawfind_messages.h"
#include "drawfind/res/resource.h"
#include "tools/wintest/wintest/program_under_test.h"

namespace {

std::wstring ItemText(HWND list, int row, int column) {
  return wintest::ListViewText(list, row, column);
}

std::wstring StatusText(HWND window) {
  return wintest::WindowText(GetDlgItem(window, IDC_STATUS_BAR));
}

class SearchWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_drawfind.Start(L"Drawfind.exe"));
    m_window = m_drawfind.WaitForWindow(L"Draftix搜图V2.3");
    ASSERT_NE(m_window, nullptr);
    m_list = GetDlgItem(m_window, IDC_RESULT_LIST);
    // The start-up scan ends with the first search over the default drawing types.
    for (int i = 0; i < 200 && StatusText(m_window).find(L"个结果") == std::wstring::npos; ++i)
      Sleep(50);
    ASSERT_NE(StatusText(m_window).find(L"个结果"), std::wstring::npos) << "scan did not finish";
  }

  // Types a name and returns the shown rows as "name|extension|folder".
  std::set<std::wstring> Type(const wchar_t* name) {
    SetDlgItemTextW(m_window, IDC_NAME_BOX, name);
    wintest::Settle(m_window, 100);
    std::set<std::wstring> rows;
    const int count = static_cast<int>(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      rows.insert(ItemText(m_list, row, 0) + L"|" + ItemText(m_list, row, 1) + L"|" +
                  ItemText(m_list, row, 2));
    }
    return rows;
  }

  void ChooseTypeGroup(int entry) {
    HWND group = GetDlgItem(m_window, IDC_TYPE_GROUP);
    SendMessageW(group, CB_SETCURSEL, entry, 0);
    SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(IDC_TYPE_GROUP, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(group));
  }

  wintest::CProgramUnderTest m_drawfind;
  HWND m_window = nullptr;
  HWND m_list = nullptr;
};

TEST_F(SearchWindow, ListsTheImagesVolumeAndDrawingsAsTheNameIsTyped) {
  EXPECT_EQ(SendDlgItemMessageW(m_window, IDC_DIRECTORY_LIST, LVM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(ItemText(GetDlgItem(m_window, IDC_DIRECTORY_LIST), 0, 0), L"NTFS (D:)");

  EXPECT_EQ(Type(L"plan"), (std::set<std::wstring>{L"site plan.dwg|dwg|D:\\projects\\plans\\"}));
  EXPECT_EQ(Type(L"图"), (std::set<std::wstring>{L"图纸.dwg|dwg|D:\\projects\\"}));
  EXPECT_EQ(Type(L"*.dxf"), std::set<std::wstring>{})
      << "with extensions given, names match base names";
  ChooseTypeGroup(4);
  EXPECT_EQ(Type(L"*.dxf"), (std::set<std::wstring>{L"floor.dxf|dxf|D:\\projects\\plans\\"}));
  EXPECT_EQ(StatusText(m_window), L"1 个结果!");
  wintest::Settle(m_window);
  EXPECT_TRUE(
      wintest::SaveScreenshot(m_window, wintest::ScreenshotFolder() + L"drawfind_search_dxf.png"));
}

TEST_F(SearchWindow, TypeGroupsSwitchTheExtensionFilter) {
  ChooseTypeGroup(1);  // documents
  EXPECT_EQ(Type(L"plan"), (std::set<std::wstring>{L"plan notes.doc|doc|D:\\docs\\"}));
  ChooseTypeGroup(4);  // everything, folders too
  EXPECT_EQ(Type(L"plan"), (std::set<std::wstring>{L"plans||D:\\projects\\",
                                                   L"site plan.dwg|dwg|D:\\projects\\plans\\",
                                                   L"plan notes.doc|doc|D:\\docs\\"}));
  EXPECT_EQ(Type(L""), std::set<std::wstring>{})
      << "an empty name with no extensions shows the hint";
  EXPECT_EQ(StatusText(m_window).rfind(L"请输入文件名。", 0), 0u);
}

// The list is in name order, and Chinese names sort by pinyin: the collation table is the
// program's resource "ZISORT".
TEST_F(SearchWindow, ChineseNamesSortByPinyin) {
  ChooseTypeGroup(4);
  ASSERT_EQ(Type(L"?.txt").size(), 2u);
  EXPECT_EQ(ItemText(m_list, 0, 0), L"阿.txt");
  EXPECT_EQ(ItemText(m_list, 1, 0), L"爱.txt");
}

TEST_F(SearchWindow, SizeAndTimeColumnsComeFromTheFileRecords) {
  ChooseTypeGroup(4);
  ASSERT_EQ(Type(L"site plan"),
            (std::set<std::wstring>{L"site plan.dwg|dwg|D:\\projects\\plans\\"}));
  EXPECT_EQ(ItemText(m_list, 0, 3), L"1.00 MB");
  ASSERT_EQ(Type(L"tiny"), (std::set<std::wstring>{L"tiny.pdf|pdf|D:\\docs\\"}));
  EXPECT_EQ(ItemText(m_list, 0, 3), L"1023 B");
  // The times are those of the file name attribute, which is written when the file is made.
  const std::wregex shown(L"20[0-9]{2}年[01][0-9]月[0-3][0-9]日 [0-2][0-9]时[0-5][0-9]分");
  EXPECT_TRUE(std::regex_match(ItemText(m_list, 0, 4), shown)) << ItemText(m_list, 0, 4);
  EXPECT_TRUE(std::regex_match(ItemText(m_list, 0, 5), shown)) << ItemText(m_list, 0, 5);
}

TEST_F(SearchWindow, TheDirectoryPanelRestrictsResults) {
  ChooseTypeGroup(4);
  EXPECT_EQ(Type(L"plan").size(), 3u);
  HWND directories = GetDlgItem(m_window, IDC_DIRECTORY_LIST);
  ASSERT_TRUE(wintest::ListViewSetCheck(directories, 0, false));
  EXPECT_EQ(Type(L"plans"), std::set<std::wstring>{}) << "no checked row: no results";
  ASSERT_TRUE(wintest::ListViewSetCheck(directories, 0, true));
  EXPECT_EQ(Type(L"plan").size(), 3u);
}

// Unchecking a row, or setting its include-subfolders cell to 否, searches again at once: the
// list never shows results the panel no longer allows.
TEST_F(SearchWindow, DirectoryPanelEditsRefreshTheList) {
  ChooseTypeGroup(4);
  EXPECT_EQ(Type(L"plan").size(), 3u);
  SendMessageW(m_window, WM_COMMAND, ID_TOGGLE_DIRECTORY_PANEL, 0);
  HWND directories = GetDlgItem(m_window, IDC_DIRECTORY_LIST);
  auto shown = [&] {
    wintest::Settle(m_window);
    return SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0);
  };
  ASSERT_TRUE(wintest::ListViewSetCheck(directories, 0, false));
  EXPECT_EQ(shown(), 0) << "unchecked: nothing may be listed";
  ASSERT_TRUE(wintest::ListViewSetCheck(directories, 0, true));
  EXPECT_EQ(shown(), 3);

  // A click in the volume row's second cell opens the combo box; the next click closes it.
  RECT header;
  GetWindowRect(reinterpret_cast<HWND>(SendMessageW(directories, LVM_GETHEADER, 0, 0)), &header);
  auto click = [&](int x) {
    const LPARAM at = MAKELPARAM(x, header.bottom - header.top + 8);
    PostMessageW(directories, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(directories, WM_LBUTTONUP, 0, at);
    wintest::Settle(m_window);
  };
  click(330);
  HWND editor = GetDlgItem(m_window, 1021);
  ASSERT_TRUE(IsWindowVisible(editor)) << "the in-place combo box";
  SendMessageW(editor, CB_SETCURSEL, 1, 0);  // 否
  click(30);
  EXPECT_EQ(wintest::ListViewText(directories, 0, 1), L"否");
  EXPECT_EQ(shown(), 0) << "every plan lies below a subfolder of D:";
  wintest::Settle(m_window);
  EXPECT_TRUE(wintest::SaveScreenshot(
      m_window, wintest::ScreenshotFolder() + L"drawfind_directory_without_subfolders.png"));
}

TEST_F(SearchWindow, TheFilterPanelKeepsFilesOfTheChosenSize) {
  ChooseTypeGroup(4);
  EXPECT_GT(Type(L"?*").size(), 3u);
  SendMessageW(m_window, WM_COMMAND, ID_TOGGLE_FILTER_PANEL, 0);
  SendDlgItemMessageW(m_window, IDC_SIZE_CHECK, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(m_window, WM_COMMAND, IDC_SIZE_CHECK, 0);
  SendDlgItemMessageW(m_window, IDC_SIZE_COMPARISON, CB_SETCURSEL, 3, 0);  // at least
  SetDlgItemTextW(m_window, IDC_SIZE_NUMBER, L"1");
  SendDlgItemMessageW(m_window, IDC_SIZE_UNIT, CB_SETCURSEL, 2, 0);  // MB
  // Posted: a message box about the settings would otherwise block the test.
  PostMessageW(m_window, WM_COMMAND, IDC_FILTER_BUTTON, 0);
  wintest::Settle(m_window);
  ASSERT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(ItemText(m_list, 0, 0), L"site plan.dwg");
  EXPECT_EQ(StatusText(m_window), L"1 个结果!");
  wintest::Settle(m_window);
  EXPECT_TRUE(
      wintest::SaveScreenshot(m_window, wintest::ScreenshotFolder() + L"drawfind_filtered.png"));
  EXPECT_EQ(Type(L"floor").size(), 1u) << "typing leaves the filtered state and searches again";
}

TEST_F(SearchWindow, ClosingResetsTheSearchToDrawings) {
  ChooseTypeGroup(4);
  Type(L"plan");
  PostMessageW(m_window, WM_CLOSE, 0, 0);
  wintest::Settle(m_window);
  EXPECT_FALSE(IsWindowVisible(m_window));
  PostMessageW(m_window, drawfind::WM_DRAWFIND_SHOW, 0, 0);
  wintest::Settle(m_window);
  EXPECT_TRUE(IsWindowVisible(m_window));
  EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 3) << "every dwg, dxf and dwf file";
}

}  // namespace
