// End-to-end tests of Blocara's start-up under Wine, driven through the host
// program: each test runs a host script and reads the host's log, in which
// the gallery's state reports ("state key=value") and the host's own
// observations appear.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/wintest/wintest/program_under_test.h"

namespace {

namespace fs = std::filesystem;

std::string Utf8(const std::wstring& text) {
  int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
  return narrow;
}

class BlocaraHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = fs::path(temp) / (L"blocara-e2e-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                 fs::path(info->name()).wstring());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder / L"data");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }

  std::string DataFolder() const { return Utf8((m_folder / L"data").wstring()); }

  void WriteFile(const fs::path& relative, const std::string& content) {
    fs::path path = m_folder / L"data" / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // Runs the host with the script; returns its log lines. Every script
  // starts from clean profile values with the data folder of this test.
  std::vector<std::string> RunHost(const std::string& script, bool useDataFolder = true) {
    std::string full = "clear-profile\n";
    if (useDataFolder) full += "set-profile options docDir \"" + DataFolder() + "\"\n";
    full += script + "\nend\n";
    fs::path scriptPath = m_folder / L"script.txt";
    fs::path logPath = m_folder / L"host.log";
    std::ofstream(scriptPath, std::ios::binary) << full;
    wintest::CProgramUnderTest host;
    EXPECT_TRUE(host.Start(L"DraftixHost.exe", L"--script \"" + scriptPath.wstring() +
                                                   L"\" --log \"" + logPath.wstring() + L"\""));
    DWORD code = 0;
    EXPECT_TRUE(host.WaitForExit(90000, &code));
    std::ifstream log(logPath, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static std::string HostWindow(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (line.rfind("host window=", 0) == 0) return line.substr(12);
    }
    return "?";
  }
  static std::string Dump(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  fs::path m_folder;
};

TEST_F(BlocaraHostTest, ClassPathWithoutSearchGivesHostClassAndEmptyOper) {
  auto log = RunHost("start class=\"\\建筑\\门窗\"\nwait-window\nquery");
  EXPECT_TRUE(Has(log, "window found")) << Dump(log);
  EXPECT_TRUE(Has(log, "state hwnd=" + HostWindow(log))) << Dump(log);
  EXPECT_TRUE(Has(log, "state class=\\建筑\\门窗")) << Dump(log);
  EXPECT_TRUE(Has(log, "state oper=")) << Dump(log);
  EXPECT_TRUE(Has(log, "state search=")) << Dump(log);
}

TEST_F(BlocaraHostTest, SearchTakesOnlySearchAndHost) {
  auto log = RunHost("start search=门 class=\\a\\b oper=QZ\nwait-window\nquery");
  EXPECT_TRUE(Has(log, "state search=门")) << Dump(log);
  EXPECT_TRUE(Has(log, "state hwnd=" + HostWindow(log))) << Dump(log);
  EXPECT_TRUE(Has(log, "state class=")) << Dump(log);
  EXPECT_TRUE(Has(log, "state oper=")) << Dump(log);
}

TEST_F(BlocaraHostTest, ClassPathOutsideCodePage936ArrivesUnchanged) {
  auto log =
      RunHost("start class=\"\\图库\xF0\x9F\x98\x80\\\xE0\xB8\x81\" oper=QZ\nwait-window\nquery");
  EXPECT_TRUE(Has(log, "state class=\\图库\xF0\x9F\x98\x80\\\xE0\xB8\x81")) << Dump(log);
  EXPECT_TRUE(Has(log, "state oper=QZ")) << Dump(log);
}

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

TEST_F(BlocaraHostTest, SecondStartEndsAtOnceAndLeavesTheFirstUnchanged) {
  auto log = RunHost(
      "start class=\\first\\one\nwait-window\n"
      "start search=second\nwait-exit 10000\nquery");
  EXPECT_TRUE(Has(log, "exited code=0")) << Dump(log);
  EXPECT_TRUE(Has(log, "state class=\\first\\one")) << Dump(log);
  EXPECT_TRUE(Has(log, "state search=")) << Dump(log);
}

TEST_F(BlocaraHostTest, NoArgumentsShowsNothing) {
  auto log = RunHost("start-raw \"\"\nwait-exit 10000\nwait-window 1500");
  EXPECT_TRUE(Has(log, "exited code=0")) << Dump(log);
  EXPECT_TRUE(Has(log, "window missing")) << Dump(log);
}

TEST_F(BlocaraHostTest, HugeCommandLineIsHandled) {
  std::string huge(30000, 'x');
  auto log = RunHost("start search=" + huge + "\nwait-window\nquery\nstart-raw \"" +
                     std::string(32000, ',') + "\"\nwait-exit 10000");
  EXPECT_TRUE(Has(log, "state search=" + huge)) << log.size();
  EXPECT_TRUE(Has(log, "exited code=0"));  // the second start: one instance only
}

TEST_F(BlocaraHostTest, ProfileValuesLiveUnderDraftixBlocaraOptions) {
  // Absent "RequestNetwork": refresh on and "RequestInet" written as 1.
  auto log = RunHost(
      "set-profile options Rate 1.5\nstart\nwait-window\nquery\n"
      "get-profile options RequestInet\nget-profile options docDir");
  EXPECT_TRUE(Has(log, "state scale=150")) << Dump(log);
  EXPECT_TRUE(Has(log, "state skin=_2")) << Dump(log);
  EXPECT_TRUE(Has(log, "state catalogueRefresh=1")) << Dump(log);
  EXPECT_TRUE(Has(log, "profile RequestInet=1")) << Dump(log);
  EXPECT_TRUE(Has(log, "state dataFolder=" + DataFolder())) << Dump(log);

  // "RequestNetwork" 0 switches the refresh off and writes nothing.
  log = RunHost(
      "set-profile-int options RequestNetwork 0\nset-profile options Rate abc\n"
      "start\nwait-window\nquery\nget-profile options RequestInet");
  EXPECT_TRUE(Has(log, "state catalogueRefresh=0")) << Dump(log);
  EXPECT_TRUE(Has(log, "profile RequestInet absent")) << Dump(log);
  EXPECT_TRUE(Has(log, "state scale=100")) << Dump(log);
}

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
  EXPECT_TRUE(Has(log, "state categories:建筑=门窗")) << Dump(log);
  EXPECT_TRUE(Has(log, "state categories:家具=办公|椅子")) << Dump(log);  // ban, yi
  EXPECT_TRUE(fs::exists(m_folder / L"data\\Blocara\\我的收藏\\收藏夹1"));
}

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
  wchar_t marker[8] = {};
  ::GetPrivateProfileStringW(L"OldGallery", L"UserAdd", L"0", marker, 8,
                             (m_folder / L"data\\Blocara\\version.ini").c_str());
  EXPECT_EQ(std::wstring(marker), L"1");

  // The marker keeps a second start from copying again.
  fs::remove(favourites / L"自定义\\门.dwg");
  RunHost("start\nwait-window");
  EXPECT_FALSE(fs::exists(favourites / L"自定义\\门.dwg"));
}

}  // namespace
