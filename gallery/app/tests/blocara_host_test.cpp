// End-to-end tests of Blocara's start-up under Wine, driven through the host
// program: each test runs a host script and reads the host's log, in which
// the gallery's state reports ("state key=value") and the host's own
// observations appear.
#include "gallery/app/tests/blocara_host_fixture.h"
// After windows.h, which the fixture brings:
#include <shlobj.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using blocaratest::BlocaraHostTest;
using blocaratest::Count;
using blocaratest::MainDialogTest;
using blocaratest::Pause;
using blocaratest::Shot;
using blocaratest::Utf8;
using blocaratest::WaitForGalleryDialog;

// The quotes around the class path are removed, and the dialog records the host window the log
// names. Oper and search stay empty.
TEST_F(BlocaraHostTest, ClassPathWithoutSearchGivesHostClassAndEmptyOper) {
  auto log = RunHost("start class=\"\\建筑\\门窗\"\nwait-window\nquery");
  EXPECT_TRUE(Has(log, "window found")) << Dump(log);
  EXPECT_TRUE(Has(log, "state hwnd=" + HostWindow(log))) << Dump(log);
  EXPECT_TRUE(Has(log, "state class=\\建筑\\门窗")) << Dump(log);
  EXPECT_TRUE(Has(log, "state oper=")) << Dump(log);
  EXPECT_TRUE(Has(log, "state search=")) << Dump(log);
}

// When a search is given, the class and oper values on the same start line are dropped.
TEST_F(BlocaraHostTest, SearchTakesOnlySearchAndHost) {
  auto log = RunHost("start search=门 class=\\a\\b oper=QZ\nwait-window\nquery");
  EXPECT_TRUE(Has(log, "state search=门")) << Dump(log);
  EXPECT_TRUE(Has(log, "state hwnd=" + HostWindow(log))) << Dump(log);
  EXPECT_TRUE(Has(log, "state class=")) << Dump(log);
  EXPECT_TRUE(Has(log, "state oper=")) << Dump(log);
}

// The class path holds characters outside code page 936, written as UTF-8 bytes in the script;
// they must come back byte for byte in the state report.
TEST_F(BlocaraHostTest, ClassPathOutsideCodePage936ArrivesUnchanged) {
  auto log =
      RunHost("start class=\"\\图库\xF0\x9F\x98\x80\\\xE0\xB8\x81\" oper=QZ\nwait-window\nquery");
  EXPECT_TRUE(Has(log, "state class=\\图库\xF0\x9F\x98\x80\\\xE0\xB8\x81")) << Dump(log);
  EXPECT_TRUE(Has(log, "state oper=QZ")) << Dump(log);
}

// Each launch is rejected or unreadable as a host launch: the window still appears, but with no
// host handle. Only the case with the non-numeric hwnd keeps its class path; the other three
// report an empty class.
TEST_F(BlocaraHostTest, RejectedOrBrokenLaunchesRunWithoutHost) {
  struct Case {
    const char* start;
    const char* classState;
  };
  const Case cases[] = {
      {"start flag=vozazev20190707 class=\\a\\b oper=QZ", "state class="},
      {"start hwnd=abc class=\\a\\b", "state class=\\a\\b"},
      {"start-raw \",run flag=\"VOZAZEV20190707\" hwnd=\"5\" class=\"\\a\\b\"\"", "state class="},
      {"start-raw \"<run flag=VOZAZEV20190707/>\"", "state class="},
  };
  for (const Case& c : cases) {
    auto log = RunHost(std::string(c.start) + "\nwait-window\nquery");
    EXPECT_TRUE(Has(log, "window found")) << c.start << "\n" << Dump(log);
    EXPECT_TRUE(Has(log, "state hwnd=0")) << c.start << "\n" << Dump(log);
    EXPECT_TRUE(Has(log, c.classState)) << c.start << "\n" << Dump(log);
  }
}

// The second start, with its own search, exits with code 0. The first instance keeps its class
// path and an empty search.
TEST_F(BlocaraHostTest, SecondStartEndsAtOnceAndLeavesTheFirstUnchanged) {
  auto log = RunHost(
      "start class=\\first\\one\nwait-window\n"
      "start search=second\nwait-exit 10000\nquery");
  EXPECT_TRUE(Has(log, "exited code=0")) << Dump(log);
  EXPECT_TRUE(Has(log, "state class=\\first\\one")) << Dump(log);
  EXPECT_TRUE(Has(log, "state search=")) << Dump(log);
}

// An empty command line exits with code 0, and no window appears within 1.5 seconds.
TEST_F(BlocaraHostTest, NoArgumentsShowsNothing) {
  auto log = RunHost("start-raw \"\"\nwait-exit 10000\nwait-window 1500");
  EXPECT_TRUE(Has(log, "exited code=0")) << Dump(log);
  EXPECT_TRUE(Has(log, "window missing")) << Dump(log);
}

// A 30000-character search must arrive whole; the failure message prints only the log's size
// rather than the long lines.
TEST_F(BlocaraHostTest, HugeCommandLineIsHandled) {
  std::string huge(30000, 'x');
  auto log = RunHost("start search=" + huge + "\nwait-window\nquery\nstart-raw \"" +
                     std::string(32000, ',') + "\"\nwait-exit 10000");
  EXPECT_TRUE(Has(log, "state search=" + huge)) << log.size();
  EXPECT_TRUE(Has(log, "exited code=0"));  // the second start: one instance only
}

TEST_F(BlocaraHostTest, ProfileValuesLiveUnderDraftixBlocaraOptions) {
  // With a catalogue file and "RequestNetwork" absent: refresh on and "RequestInet" written
  // as 1.
  WriteFile(L"Blocara\\AllGalleryType.xml", "<root/>");
  auto log = RunHost(
      "set-profile options Rate 1.5\nstart\nwait-window\nquery\n"
      "get-profile options RequestInet\nget-profile options docDir");
  // A Rate of 1.5 gives a scale of 150 and the skin suffix _2.
  EXPECT_TRUE(Has(log, "state scale=150")) << Dump(log);
  EXPECT_TRUE(Has(log, "state skin=_2")) << Dump(log);
  EXPECT_TRUE(Has(log, "state catalogueRefresh=1")) << Dump(log);
  EXPECT_TRUE(Has(log, "profile RequestInet=1")) << Dump(log);
  EXPECT_TRUE(Has(log, "state dataFolder=" + DataFolder())) << Dump(log);

  // "RequestNetwork" 0 switches the refresh off and writes nothing.
  log = RunHost(
      "set-profile-int options RequestNetwork 0\nset-profile options Rate abc\n"
      "start\nwait-window\nquery\nget-profile options RequestInet");
  // Because each script starts with clear-profile, absent means this run wrote no RequestInet. The
  // unreadable Rate abc falls back to scale 100.
  EXPECT_TRUE(Has(log, "state catalogueRefresh=0")) << Dump(log);
  EXPECT_TRUE(Has(log, "profile RequestInet absent")) << Dump(log);
  EXPECT_TRUE(Has(log, "state scale=100")) << Dump(log);
}

// useDataFolder is false, so the only docDir is the script's folder, which does not exist. The
// data folder then falls back to the user's documents folder from CSIDL_PERSONAL.
TEST_F(BlocaraHostTest, MissingDocDirFallsBackToDocuments) {
  wchar_t documents[MAX_PATH] = {};
  ::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, documents);
  auto log = RunHost(
      "set-profile options docDir \"C:\\no\\such\\folder\"\nstart\nwait-window\nquery\n"
      "get-profile options docDir",
      false);
  EXPECT_TRUE(Has(log, "state dataFolder=" + Utf8(documents))) << Dump(log);
  // The documents folder exists, so "docDir" is left as it was.
  EXPECT_TRUE(Has(log, "profile docDir=C:\\no\\such\\folder")) << Dump(log);
}

// Show.xml names three libraries. The favourites library comes first in the reported list, and the
// last library is listed although it has no folder.
TEST_F(BlocaraHostTest, CategoryTreeComesFromTheLibraryFolders) {
  WriteFile(L"Blocara\\Show.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n<item>建筑</item>\r\n"
            "<item>家具</item>\r\n<item>图库\xF0\x9F\x98\x80</item>\r\n</root>\r\n");
  WriteFile(L"Blocara\\建筑\\门窗\\门.dwg", "x");
  WriteFile(L"Blocara\\建筑\\空\\readme.txt", "x");
  WriteFile(L"Blocara\\家具\\椅子\\椅.DWG", "x");
  WriteFile(L"Blocara\\家具\\办公\\桌.dwg", "x");
  auto log = RunHost("start\nwait-window\nsleep 300\nquery");
  EXPECT_TRUE(Has(log, "state ready=1")) << Dump(log);
  EXPECT_TRUE(Has(log, "state libraries=我的收藏|建筑|家具|图库\xF0\x9F\x98\x80")) << Dump(log);
  EXPECT_TRUE(Has(log, "state favourites=收藏夹1")) << Dump(log);
  // 空 holds only a text file and is left out of 建筑's categories. 椅.DWG counts, so the extension is
  // matched without regard to case.
  EXPECT_TRUE(Has(log, "state categories:建筑=门窗")) << Dump(log);
  EXPECT_TRUE(Has(log, "state categories:家具=办公|椅子")) << Dump(log);  // ban, yi
  // Starting with no favourites folders creates 收藏夹1 on disk.
  EXPECT_TRUE(fs::exists(m_folder / L"data\\Blocara\\我的收藏\\收藏夹1"));
}

// UserAdd.xml's entry points at a folder under the data folder that holds 门.dwg, and that file
// lands in 自定义. The old collection folder's file lands in 收藏夹1.
TEST_F(BlocaraHostTest, LegacyFavouritesAreMigratedOnceUnderWindows) {
  std::string sources = DataFolder() + "\\旧图";
  WriteFile(L"旧图\\门.dwg", "door");
  WriteFile(L"Ovalix\\Magnotile\\UserAdd.xml", "<root><Folder><File><Name>门</Name><Path>" +
                                                   sources + "</Path></File></Folder></root>");
  WriteFile(L"Ovalix\\Magnotile\\MyCollect\\甲.DWG", "a");
  auto log = RunHost("start\nwait-window\nquery");
  EXPECT_TRUE(Has(log, "state favourites=收藏夹1|自定义")) << Dump(log);
  fs::path favourites = m_folder / L"data\\Blocara\\我的收藏";
  EXPECT_TRUE(fs::exists(favourites / L"自定义\\门.dwg"));
  EXPECT_TRUE(fs::exists(favourites / L"收藏夹1\\甲.DWG"));
  // GetPrivateProfileStringW returns its default "0" when the key is missing, so only a written
  // marker reads as 1.
  wchar_t marker[8] = {};
  ::GetPrivateProfileStringW(L"OldGallery", L"UserAdd", L"0", marker, 8,
                             (m_folder / L"data\\Blocara\\version.ini").c_str());
  EXPECT_EQ(std::wstring(marker), L"1");

  // The marker keeps a second start from copying again.
  fs::remove(favourites / L"自定义\\门.dwg");
  RunHost("start\nwait-window");
  EXPECT_FALSE(fs::exists(favourites / L"自定义\\门.dwg"));
}

TEST_F(MainDialogTest, OneBlockInsertionFromClickToRecentlyUsedFile) {
  WriteShowList({"建筑"});
  MakeLibrary(L"建筑", {{L"门窗", {L"门", L"窗"}}});
  const std::string door = Path(L"建筑\\门窗\\门.dwg");
  const std::string window = Path(L"建筑\\门窗\\窗.dwg");
  // 窗 (chuang) is item 0, 门 (men) item 1; the last insert happens while the recently used
  // list is shown and keeps its order.
  auto log = RunHost(
      "start\nwait-window\nsleep 500\npress 2003\nsleep 450\n"
      "double-click-item 0\nexpect-request 9\nquery\n"
      "copydata 413 QZ\ndouble-click-item 1\nexpect-request 10\n"
      "command 4\ndouble-click-item 0 label\nexpect-request 9\nquery\n"
      "press 2000\nsleep 450\ndouble-click-item 1\nexpect-request 9\nquery\n"
      "command 2\nwait-exit 10000");
  // The first insert, with no operation, logs request 9 with 窗's path. After the copy-data record
  // carrying QZ, the insert of 门 logs request 10, and the third insert is back at request 9.
  EXPECT_TRUE(Has(log, "request 9 text=" + window)) << Dump(log);
  EXPECT_TRUE(Has(log, "request 10 text=" + door)) << Dump(log);
  // The first query sees only 窗. Inserting 窗 again from the library leaves it behind 门, and the
  // insert from the recently used list adds nothing, so the two later queries both see 门|窗.
  EXPECT_EQ(Count(log, "state recent=窗"), 1) << Dump(log);
  EXPECT_EQ(Count(log, "state recent=门|窗"), 2) << Dump(log);  // no second 窗, none moved
  EXPECT_TRUE(Has(log, "state selected=最近使用")) << Dump(log);
  EXPECT_TRUE(Has(log, "exited code=0")) << Dump(log);
  // The saved file is UTF-8 with a byte-order mark and bare CR line ends, newest entry first, and
  // it is on disk by the time the host has exited.
  EXPECT_EQ(ReadData(L"Blocara\\RecentlyUse.xml"),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<root>\r<Item path=\"" + door +
                "\" des=\"\" />\r<Item path=\"" + window + "\" des=\"\" />\r</root>\r");
}

TEST_F(MainDialogTest, SidebarAndCategoryRows) {
  std::vector<std::pair<std::wstring, std::vector<std::wstring>>> nine, ten;
  // For i from 0 to 8, the ternary adds 类i to nine and the second push adds it to ten; i = 9 goes
  // to ten only. So nine holds 类0 to 类8 and ten holds 类0 to 类9.
  for (int i = 0; i < 10; ++i) {
    (i < 9 ? nine : ten).push_back({L"类" + std::to_wstring(i), {L"块"}});
    if (i < 9) ten.push_back({L"类" + std::to_wstring(i), {L"块"}});
  }
  MakeLibrary(L"九", nine);
  MakeLibrary(L"十", ten);
  // Ten libraries are listed, yet libraryButtons holds nine: 库10 gets no button.
  WriteShowList({"九", "十", "未下载", "库4", "库5", "库6", "库7", "库8", "库9", "库10"});
  auto log = RunHost(
      // The second press comes within 350 ms of the first and is ignored.
      "start\nwait-window\nsleep 500\npress 2003\npress 2004\nsleep 450\n@drive\nquery\n"
      "press 2004\nsleep 450\n@drive\nquery\npress 2005\nsleep 450\nquery\n"
      "press 2001\nsleep 450\n@drive\nquery",
      true,
      {[](HWND gallery) { Shot(gallery, L"blocara_library_rows_1"); },
       [](HWND gallery) { Shot(gallery, L"blocara_category_rows_2"); },
       [](HWND gallery) { Shot(gallery, L"blocara_favourites_empty"); }});
  EXPECT_TRUE(Has(log, "state libraryButtons=九|十|未下载|库4|库5|库6|库7|库8|库9")) << Dump(log);
  EXPECT_TRUE(Has(log, "state selected=九")) << Dump(log);
  // One row of nine categories gives a grid value of 72, and two rows give 106, a difference of 34
  // for the second row.
  EXPECT_TRUE(Has(log, "state grid=72")) << Dump(log);     // nine categories: one row
  EXPECT_TRUE(Has(log, "state grid=106")) << Dump(log);    // ten: two rows
  // 未下载 has no folder, so the download marker is set. After the last press, the empty favourites
  // report emptyFolderAdd=1 and favouritesTools=1.
  EXPECT_TRUE(Has(log, "state download=1")) << Dump(log);  // a library not on disk
  EXPECT_TRUE(Has(log, "state emptyFolderAdd=1")) << Dump(log);
  EXPECT_TRUE(Has(log, "state favouritesTools=1")) << Dump(log);
}

// The three commands carrying 12345 give a handle that is not the host's, so any of them that
// checks IsHostHandle is ignored. Of the six queries, exactly five see the window visible.
TEST_F(MainDialogTest, HostCommandsAndCopyData) {
  WriteShowList({"建筑"});
  MakeLibrary(L"建筑", {{L"门窗", {L"门"}}, {L"楼梯", {L"梯"}}});
  fs::create_directories(m_folder / L"data\\Blocara\\我的收藏\\收藏夹2");
  auto log = RunHost(
      "start\nwait-window\nsleep 500\n"
      "command 3 12345\ncommand 2 12345\ncommand 4 12345\nquery\n"
      "copydata 412 \"\\我的收藏\\收藏夹2\"\nsleep 300\nquery\n"
      "copydata 412 \"\\建筑\\楼梯\"\nsleep 300\nquery\n"
      "copydata 414 门\nsleep 300\nquery\n"
      "command 3\nsleep 300\nquery\ncommand 1\nsleep 300\nquery");
  EXPECT_TRUE(Has(log, "state visible=1")) << Dump(log);
  // Both relative paths resolve under the Blocara folder of this test's data folder.
  EXPECT_TRUE(Has(log, "state current=" + Path(L"我的收藏\\收藏夹2"))) << Dump(log);
  EXPECT_TRUE(Has(log, "state current=" + Path(L"建筑\\楼梯"))) << Dump(log);
  // The copy-data record carrying 门 switches the dialog to mode 3 with 门 in the search box.
  EXPECT_TRUE(Has(log, "state mode=3")) << Dump(log);
  EXPECT_TRUE(Has(log, "state searchText=门")) << Dump(log);
  EXPECT_TRUE(Has(log, "state visible=0")) << Dump(log);
  EXPECT_EQ(Count(log, "state visible=1"), 5) << Dump(log);
}

// Each start-up value is applied once the sidebar has loaded. The first instance is closed and has
// exited before the second start brings the search.
TEST_F(MainDialogTest, StartCategoryAndStartSearchWaitForTheSidebar) {
  WriteShowList({"建筑"});
  MakeLibrary(L"建筑", {{L"门窗", {L"门"}}, {L"楼梯", {L"梯"}}});
  auto log = RunHost(
      "start class=\"\\建筑\\楼梯\"\nwait-window\nsleep 1000\nquery\nclose\nwait-exit 10000\n"
      "start search=门\nwait-window\nsleep 1000\nquery");
  EXPECT_TRUE(Has(log, "state current=" + Path(L"建筑\\楼梯"))) << Dump(log);
  EXPECT_TRUE(Has(log, "state selected=建筑")) << Dump(log);
  EXPECT_TRUE(Has(log, "state class=")) << Dump(log);  // taken once
  EXPECT_TRUE(Has(log, "state mode=3")) << Dump(log);
  EXPECT_TRUE(Has(log, "state searchText=门")) << Dump(log);
}

// The host is told not to answer with a user id, so pressing the add tool logs request 12. At the
// query after 5.6 seconds, the gallery is still hidden with the waiting id -2, and request 14
// appears two or three times during that wait. The command carrying 7 then sets the id.
TEST_F(MainDialogTest, AskingTheHostHidesTheGalleryAndKeepsItAlive) {
  auto log = RunHost(
      "userid none\nstart\nwait-window\nsleep 500\npress 2001\nsleep 450\npress 2100\n"
      "sleep 5600\nquery\ncommand 5 7\n@drive\nquery",
      true, {[](HWND gallery) {
        // The id arrived: "添加图块" goes on to its file dialog.
        HWND files = wintest::WaitForAnyWindow(L"添加图块", nullptr, 8000);
        EXPECT_NE(files, nullptr);
        if (files != nullptr) ::PostMessageW(files, WM_COMMAND, IDCANCEL, 0);
        wintest::Settle(gallery, 800);
      }});
  EXPECT_TRUE(Has(log, "request 12")) << Dump(log);
  EXPECT_TRUE(Has(log, "state visible=0")) << Dump(log);
  EXPECT_TRUE(Has(log, "state userId=-2")) << Dump(log);
  EXPECT_GE(Count(log, "request 14"), 2) << Dump(log);
  EXPECT_LE(Count(log, "request 14"), 3) << Dump(log);
  EXPECT_TRUE(Has(log, "state userId=7")) << Dump(log);
}

// After request 13 the host detaches, leaving the gallery in its wait. With the host window gone
// the wait must end, so within about 4 seconds the dialog is visible and enabled again.
TEST_F(MainDialogTest, AWaitEndsWhenTheHostWindowIsGone) {
  auto log =
      RunHost("userid none\nstart\nwait-window\nsleep 500\npress 2153\nexpect-request 13\ndetach");
  EXPECT_TRUE(Has(log, "got request 13")) << Dump(log);
  HWND gallery = ::FindWindowW(nullptr, L"Tilevo");
  ASSERT_NE(gallery, nullptr);
  bool shownAgain = false;
  for (int i = 0; i < 40 && !shownAgain; ++i, ::Sleep(100)) {
    shownAgain = ::IsWindowVisible(gallery) && ::IsWindowEnabled(gallery);
  }
  EXPECT_TRUE(shownAgain);
  ::PostMessageW(gallery, WM_CLOSE, 0, 0);
  // The gallery outlived the detached host and must be ended here, so after the WM_CLOSE the test
  // allows it 5 seconds to go.
  for (int i = 0; i < 50 && ::IsWindow(gallery); ++i) ::Sleep(100);
  EXPECT_FALSE(::IsWindow(gallery));
}

// 收藏夹1 and 收藏夹3 exist, and 收藏夹1 gets 甲 and 乙. The steps accept the new folder, rename 收藏夹2 to 安
// and rename a block, before the delete tool removes the selected block.
TEST_F(MainDialogTest, FavouritesFoldersAndBlocks) {
  for (const wchar_t* folder : {L"收藏夹1", L"收藏夹3"}) {
    fs::create_directories(m_folder / L"data\\Blocara\\我的收藏" / folder);
  }
  MakeLibrary(L"我的收藏", {{L"收藏夹1", {L"甲", L"乙"}}});
  std::wstring proposed;
  auto log = RunHost(
      "userid 5\nstart\nwait-window\nsleep 500\npress 2001\nsleep 450\npress 2101\n@drive\n"
      "query\n@drive\nquery\npress 2081\nsleep 450\ndouble-click-item 0 label\n@drive\nquery\n"
      "press 2102\nsleep 450\nquery",
      true,
      {[&](HWND gallery) {
         HWND dialog = WaitForGalleryDialog(gallery, 2010);
         ASSERT_NE(dialog, nullptr);
         // The edit child 2010 holds the proposed name before the button 2001 accepts it.
         proposed = wintest::WindowText(::GetDlgItem(dialog, 2010));
         ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(2001, BN_CLICKED), 0);
         Pause(gallery);
       },
       [](HWND gallery) {
         // Rename the selected folder 收藏夹2 to 安 by double-clicking its tab.
         HWND tab = ::GetDlgItem(gallery, 2081);
         ::PostMessageW(tab, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
         ::PostMessageW(tab, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
         HWND dialog = WaitForGalleryDialog(gallery, 2010);
         ASSERT_NE(dialog, nullptr);
         ::SetWindowTextW(::GetDlgItem(dialog, 2010), L"安");
         ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(2001, BN_CLICKED), 0);
         Pause(gallery);
         // The rename dialog must have closed once its change is accepted.
         EXPECT_FALSE(::IsWindow(dialog));
       },
       [](HWND gallery) {
         // 收藏夹1 with its two blocks: the first is renamed by its label.
         HWND dialog = WaitForGalleryDialog(gallery, 2010);
         ASSERT_NE(dialog, nullptr);
         ::SetWindowTextW(::GetDlgItem(dialog, 2010), L"丙");
         ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(2001, BN_CLICKED), 0);
         Pause(gallery);
       }});
  EXPECT_EQ(proposed, L"收藏夹2");
  EXPECT_TRUE(Has(log, "state favourites=收藏夹1|收藏夹2|收藏夹3")) << Dump(log);
  EXPECT_TRUE(Has(log, "state favourites=安|收藏夹1|收藏夹3")) << Dump(log);
  EXPECT_TRUE(fs::exists(m_folder / L"data\\Blocara\\我的收藏\\安"));
  EXPECT_TRUE(Has(log, "state current=" + Path(L"我的收藏\\安"))) << Dump(log);
  // Newest first: 乙 was made after 甲; it is renamed to 丙 in place, then deleted.
  EXPECT_TRUE(Has(log, "state blocks:收藏夹1=丙|甲")) << Dump(log);
  EXPECT_TRUE(Has(log, "state blocks:收藏夹1=甲")) << Dump(log);
  const fs::path first = m_folder / L"data\\Blocara\\我的收藏\\收藏夹1";
  // Only 甲.dwg remains: 乙.dwg was renamed to 丙.dwg, and that file was then deleted.
  EXPECT_TRUE(fs::exists(first / L"甲.dwg"));
  EXPECT_FALSE(fs::exists(first / L"乙.dwg"));
  EXPECT_FALSE(fs::exists(first / L"丙.dwg"));
}

// Eighteen folders fill the favourites, so no 收藏夹1 is created at start-up. The new-folder tool
// then shows the limit tip, found by its child 1001, instead of a name dialog.
TEST_F(MainDialogTest, TheFavouritesHoldAtMost18Folders) {
  for (int i = 1; i <= 18; ++i) {
    fs::create_directories(m_folder / L"data\\Blocara\\我的收藏" / (L"夹" + std::to_wstring(i)));
  }
  bool limitShown = false;
  auto log =
      RunHost("start\nwait-window\nsleep 500\npress 2001\nsleep 450\npress 2101\n@drive\nquery",
              true, {[&](HWND gallery) {
                HWND message = WaitForGalleryDialog(gallery, 1001);
                limitShown = message != nullptr;
                if (message) ::PostMessageW(message, WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), 0);
                Pause(gallery);
              }});
  EXPECT_TRUE(limitShown);
  EXPECT_TRUE(Has(log, "state newFolderEnabled=0")) << Dump(log);
  EXPECT_FALSE(fs::exists(m_folder / L"data\\Blocara\\我的收藏\\收藏夹1"));
}

// Twelve categories of ten samples and two favourite blocks are shown at a Rate of 1 and of 1.5.
// Each scale gets three screenshots: the library, the favourites, and the recently used list after
// two inserts.
TEST_F(MainDialogTest, ScreenshotsAtBothScales) {
  std::vector<std::pair<std::wstring, std::vector<std::wstring>>> categories;
  const wchar_t* names[] = {L"门窗", L"楼梯", L"家具", L"卫浴", L"厨房", L"灯具",
                            L"植物", L"车辆", L"人物", L"标注", L"图框", L"符号"};
  for (const wchar_t* name : names) {
    categories.push_back({name,
                          {L"样例一", L"样例二", L"样例三", L"样例四", L"样例五", L"样例六",
                           L"样例七", L"样例八", L"样例九", L"样例十"}});
  }
  MakeLibrary(L"建筑", categories);
  MakeLibrary(L"我的收藏", {{L"收藏夹1", {L"收藏的门", L"收藏的窗"}}});
  WriteShowList({"建筑"});
  for (const char* rate : {"1", "1.5"}) {
    // rate[1] is '\0' for "1" and '.' for "1.5", which picks the suffix _1 or _1.5.
    const std::wstring suffix = rate[1] ? L"_1.5" : L"_1";
    auto log = RunHost(std::string("set-profile options Rate ") + rate +
                           "\nstart\nwait-window\nsleep 500\npress 2003\nsleep 450\n@drive\n"
                           "double-click-item 0\nsleep 300\ndouble-click-item 1\nsleep 300\n"
                           "press 2001\nsleep 450\n@drive\npress 2000\nsleep 450\n@drive\nquery",
                       true,
                       {[&](HWND gallery) { Shot(gallery, L"blocara_library" + suffix); },
                        [&](HWND gallery) { Shot(gallery, L"blocara_favourites" + suffix); },
                        [&](HWND gallery) { Shot(gallery, L"blocara_recently_used" + suffix); }});
    EXPECT_TRUE(Has(log, "state selected=最近使用")) << Dump(log);
  }
}

}  // namespace
