// The updater end to end under Wine: DraftixHost starts Update with the
// host's command line, the native test server (started by the wrapper
// script) serves the installer and records the usage report, TestInstaller
// plays the product's installer, and copies of DraftixHost record how the
// updater starts the host again.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shared/base/wide_text.h"
#include "tools/wintest/wintest/program_under_test.h"
#include "update/core/usage_report.h"
#include "update/res/resource.h"
#include "update/win/usage_report_sender.h"

namespace {

const wchar_t kTitle[] = L"DraftixDraw升级程序";
const wchar_t kHostArguments[] = L"-open drawing.dwg";
constexpr int64_t kInstallerBytes = 2048000;

std::wstring Environment(const wchar_t* name) {
  wchar_t value[1024];
  DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length && length < 1024 ? std::wstring(value, length) : std::wstring();
}

std::string ToUtf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

std::string ReadBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A copy of the test installer grown to `size` bytes: the padding lies
// behind the image, so the program and its version resource stay intact.
bool CopyPadded(const std::wstring& from, const std::wstring& to, int64_t size) {
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return false;
  HANDLE file = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER end{};
  end.QuadPart = size;
  BOOL ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

RECT ClientRectOf(HWND window, HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

class UpdateEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring base = Environment(L"DX_UPDATE_TEST_DIR");
    m_port = Environment(L"DX_UPDATE_TEST_PORT");
    ASSERT_FALSE(base.empty()) << "run through run_with_http_server.sh";
    m_www = base + L"\\www";
    m_requestLog = base + L"\\requests.log";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_root = base + L"\\" + std::wstring(info->name(), info->name() + strlen(info->name()));
    m_host = m_root + L"\\host";
    m_work = m_root + L"\\work";
    for (const std::wstring& folder :
         {m_root, m_host, m_work, m_root + L"\\service", m_root + L"\\page"}) {
      CreateDirectoryW(folder.c_str(), nullptr);
    }
    std::wstring productHost = wintest::ProgramFolder() + L"DraftixHost.exe";
    for (const std::wstring& copy :
         {m_host + L"\\DraftixHost.exe", m_host + L"\\DraftixHostNew.exe",
          m_root + L"\\service\\Service.exe", m_root + L"\\page\\Page.exe"}) {
      ASSERT_TRUE(CopyFileW(productHost.c_str(), copy.c_str(), FALSE));
    }
    m_values = {
        {L"CurPath", m_host},
        {L"EXEName", L"DraftixHost.exe"},
        {L"UpdateEXEName", L"DraftixHostNew.exe"},
        {L"UpdateEXEDownUrl", ServerUrl(L"/DraftixDraw.exe")},
        {L"UpdateInfo", L"修复了打印问题$$新增图块库$$"},
        {L"ScreenRate", L"1"},
        {L"Htdfr", L"0"},
        {L"type", L"DraftixDraw"},
        {L"cmdline", kHostArguments},
        {L"CurVer", L"2021@3.5"},
        {L"UpdateInfoTitle", L"DraftixDraw 2022 新版本"},
        {L"Fileposition", m_work},
        {L"LatestNewVer", L"9.9.9.9"},
    };
    SetEnvironmentVariableW(L"DRAFTIX_UPDATE_REPORT_URL", ServerUrl(L"").c_str());
    SetEnvironmentVariableW(L"DRAFTIX_UPDATE_SERVICE_URL",
                            (m_root + L"\\service\\Service.exe").c_str());
    SetEnvironmentVariableW(L"DRAFTIX_UPDATE_PAGE_DraftixDraw",
                            (m_root + L"\\page\\Page.exe").c_str());
  }

  // An updater left over by a failed test must not meet the next one.
  void TearDown() override { m_updater.Terminate(); }

  std::wstring ServerUrl(const std::wstring& path) const {
    return L"http://127.0.0.1:" + m_port + path;
  }

  // The host starts Update with the command line of these values; waits for the updater's
  // window.
  HWND Launch(const std::wstring& extra = L"", const std::wstring& description = L"") {
    // The host of an earlier launch ends once its updater has ended.
    EXPECT_TRUE(m_launcher.WaitForExit(10000));
    std::wstring line = L"start-update";
    for (const auto& [key, value] : m_values) line += L" " + key + L"=\"" + value + L"\"";
    line += L" Updater=\"" + wintest::ProgramFolder() + L"Update.exe\"";
    if (!extra.empty()) line += L" Extra=\"" + extra + L"\"";
    if (!description.empty()) {
      std::wstring source = m_root + L"\\description.xml";
      WriteBytes(source, ToUtf8(description));
      line += L" Description=\"" + source + L"\"";
    }
    std::wstring script = m_root + L"\\host-script.txt";
    WriteBytes(script, ToUtf8(line + L"\nwait-exit 600000\n"));
    m_window = nullptr;
    if (!m_launcher.Start(L"DraftixHost.exe",
                          L"--script \"" + script + L"\" --log \"" + m_root + L"\\host.log\"")) {
      return nullptr;
    }
    m_window = wintest::WaitForAnyWindow(kTitle, nullptr, 20000);
    if (!m_window) return nullptr;
    DWORD processId = 0;
    GetWindowThreadProcessId(m_window, &processId);
    if (!m_updater.Attach(processId)) return nullptr;
    wintest::Settle(m_window, 300);
    return m_window;
  }

  void Click(int id) const {
    PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(m_window, id)));
  }

  bool Visible(int id) const { return IsWindowVisible(GetDlgItem(m_window, id)) != FALSE; }

  bool UpdaterEnded(DWORD timeoutMs, DWORD* exitCode = nullptr) const {
    return m_updater.WaitForExit(timeoutMs, exitCode);
  }

  std::vector<std::string> StartsRecordedIn(const std::wstring& folder) const {
    std::string log = ReadBytes(folder + L"\\host-starts.log");
    std::vector<std::string> lines;
    for (size_t begin = 0; begin < log.size();) {
      size_t end = log.find("\r\n", begin);
      if (end == std::string::npos) end = log.size();
      lines.push_back(log.substr(begin, end - begin));
      begin = end + 2;
    }
    return lines;
  }

  std::string ErrorSection(const wchar_t* section) const {
    wchar_t buffer[4096] = {};
    DWORD length =
        GetPrivateProfileSectionW(section, buffer, 4096, (m_work + L"\\UpdateError.ini").c_str());
    std::wstring text(buffer, length);
    std::replace(text.begin(), text.end(), L'\0', L'\n');
    return ToUtf8(text);
  }

  void Screenshot(const std::wstring& name) const {
    EXPECT_TRUE(wintest::SaveScreenshot(m_window, wintest::ScreenshotFolder() + name + L".png"));
  }

  std::wstring m_port, m_www, m_requestLog, m_root, m_host, m_work;
  std::map<std::wstring, std::wstring> m_values;
  wintest::CProgramUnderTest m_launcher;  // the host that starts Update
  wintest::CProgramUnderTest m_updater;
  HWND m_window = nullptr;
};

TEST_F(UpdateEndToEnd, NormalViewIsLaidOutByTheScale) {
  struct Case {
    const wchar_t* rate;
    RECT window, updateNow, progress;
  } cases[] = {
      {L"1", {0, 0, 560, 420}, {121, 274, 271, 314}, {28, 272, 534, 287}},
      {L"1.5", {0, 0, 840, 630}, {181, 411, 406, 471}, {42, 408, 801, 430}},
  };
  for (const Case& c : cases) {
    m_values[L"ScreenRate"] = c.rate;
    ASSERT_TRUE(Launch());
    RECT window{};
    GetWindowRect(m_window, &window);
    EXPECT_EQ(window.right - window.left, c.window.right);
    EXPECT_EQ(window.bottom - window.top, c.window.bottom);
    RECT button = ClientRectOf(m_window, GetDlgItem(m_window, IDC_UPDATE_NOW));
    EXPECT_TRUE(EqualRect(&button, &c.updateNow)) << button.left << "," << button.top;
    EXPECT_TRUE(Visible(IDC_UPDATE_NOW));
    EXPECT_TRUE(Visible(IDC_NOT_NOW));
    EXPECT_TRUE(Visible(IDC_MANUAL_DOWNLOAD));
    EXPECT_FALSE(Visible(IDC_PROGRESS));
    EXPECT_FALSE(Visible(IDC_BACK));
    for (int hidden : {IDC_EDIT_1001, IDC_EDIT_1002, IDC_EDIT_1004, IDC_EDIT_1009}) {
      EXPECT_FALSE(Visible(hidden));
    }
    Screenshot(std::wstring(L"update-normal-") + c.rate);
    // Enter, Escape, Space and Alt+F4 are swallowed: the window stays.
    HWND focus = GetDlgItem(m_window, IDC_UPDATE_NOW);
    PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(focus, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29));
    wintest::Settle(m_window, 500);
    EXPECT_TRUE(IsWindow(m_window));
    EXPECT_FALSE(UpdaterEnded(0));
    PostMessageW(m_window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(UpdaterEnded(10000));
  }
}

TEST_F(UpdateEndToEnd, UpdateNowDownloadsInstallsAndRestartsTheHost) {
  ASSERT_TRUE(CopyPadded(wintest::ProgramFolder() + L"TestInstaller.exe",
                         m_www + L"\\DraftixDraw.exe", kInstallerBytes));
  ASSERT_TRUE(Launch());
  HWND progress = GetDlgItem(m_window, IDC_PROGRESS);
  Click(IDC_UPDATE_NOW);
  std::vector<int> positions;
  bool shot = false;
  DWORD exitCode = 1;
  DWORD started = GetTickCount();
  while (!UpdaterEnded(0, &exitCode)) {
    ASSERT_LT(GetTickCount() - started, 60000u) << ::testing::PrintToString(positions);
    DWORD_PTR position = 0;
    // A window that is going away answers nothing.
    if (!SendMessageTimeoutW(progress, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 1000, &position)) break;
    if (positions.empty() || positions.back() != static_cast<int>(position)) {
      positions.push_back(static_cast<int>(position));
    }
    if (!shot && position >= 40 && position <= 80) {
      Screenshot(L"update-downloading-1");
      shot = true;
    }
    ASSERT_LT(positions.size(), 1000u);
    Sleep(10);
  }
  ASSERT_TRUE(UpdaterEnded(20000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  // The bar moved in steps, never backwards, and never showed 100 before the install.
  EXPECT_GE(
      std::count_if(positions.begin(), positions.end(), [](int p) { return p > 0 && p <= 95; }), 3);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()))
      << ::testing::PrintToString(positions);
  EXPECT_EQ(FileSize(m_work + L"\\DraftixDraw.exe"), kInstallerBytes);
  EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe.Tmp"));
  std::string marker = ReadBytes(m_host + L"\\installer-marker.txt");
  EXPECT_NE(marker.find(ToUtf8(L"arguments=/S /D=" + m_host + L"\r\n")), std::string::npos)
      << marker;
  EXPECT_NE(marker.find("\\DraftixDraw.exe"), std::string::npos) << marker;
  // The host is started just before the updater ends; give it time to record.
  ASSERT_TRUE(WaitUntil([&] { return !StartsRecordedIn(m_host).empty(); }, 10000));
  EXPECT_EQ(StartsRecordedIn(m_host),
            std::vector<std::string>{"DraftixHostNew.exe|" + ToUtf8(kHostArguments)});

  // The request log holds the download and the usage report with its exact form.
  std::string log = ReadBytes(m_requestLog);
  EXPECT_NE(log.find("GET /DraftixDraw.exe\n"), std::string::npos);
  std::u16string body =
      update::BuildReportBody(u"DraftixDraw", 3.5, update::CachedAdapterAddress());
  std::string report = "Post /zozivo2/Payadmin/index.php?g=api&m=Shopdesk&a=dwg_action\n";
  size_t at = log.find(report);
  ASSERT_NE(at, std::string::npos) << log;
  std::string block = log.substr(at, log.find("\nend\n", at) - at);
  EXPECT_NE(block.find("  User-Agent: Raw HTML Reader\n"), std::string::npos) << block;
  EXPECT_NE(block.find("  Content-Type: application/x-www-form-urlencoded\n"), std::string::npos);
  std::string bodyText(body.begin(), body.end());
  EXPECT_NE(block.find("body " + std::to_string(bodyText.size()) + "\n" + bodyText),
            std::string::npos)
      << block;
}

TEST_F(UpdateEndToEnd, PresentInstallerInTheNewestVersionIsNotDownloaded) {
  ASSERT_TRUE(CopyFileW((wintest::ProgramFolder() + L"TestInstaller.exe").c_str(),
                        (m_work + L"\\DraftixDraw.exe").c_str(), FALSE));
  m_values[L"LatestNewVer"] = DX_TEST_INSTALLER_VERSION;
  m_values[L"UpdateEXEDownUrl"] = ServerUrl(L"/never-fetched.exe");
  ASSERT_TRUE(Launch());
  HWND progress = GetDlgItem(m_window, IDC_PROGRESS);
  DWORD started = GetTickCount();
  Click(IDC_UPDATE_NOW);
  std::vector<int> positions;
  DWORD exitCode = 1;
  while (!UpdaterEnded(0, &exitCode)) {
    ASSERT_LT(GetTickCount() - started, 60000u) << ::testing::PrintToString(positions);
    DWORD_PTR position = 0;
    if (!SendMessageTimeoutW(progress, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 1000, &position)) break;
    if (positions.empty() || positions.back() != static_cast<int>(position)) {
      positions.push_back(static_cast<int>(position));
    }
    Sleep(20);
  }
  ASSERT_TRUE(UpdaterEnded(20000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  EXPECT_GE(GetTickCount() - started, 3000u);
  for (int step : {25, 50, 75}) {
    EXPECT_NE(std::find(positions.begin(), positions.end(), step), positions.end()) << step;
  }
  EXPECT_EQ(ReadBytes(m_requestLog).find("never-fetched"), std::string::npos);
  EXPECT_NE(ReadBytes(m_host + L"\\installer-marker.txt").find(ToUtf8(L"/S /D=" + m_host)),
            std::string::npos);
  // The host is started just before the updater ends; give it time to record.
  ASSERT_TRUE(WaitUntil([&] { return !StartsRecordedIn(m_host).empty(); }, 10000));
  EXPECT_EQ(StartsRecordedIn(m_host),
            std::vector<std::string>{"DraftixHostNew.exe|" + ToUtf8(kHostArguments)});
}

TEST_F(UpdateEndToEnd, FailedTransferShowsTheFailureViewAndBackReturns) {
  ASSERT_TRUE(CopyFileW((wintest::ProgramFolder() + L"TestInstaller.exe").c_str(),
                        (m_www + L"\\placeholder").c_str(), FALSE));
  CreateDirectoryW((m_www + L"\\cut").c_str(), nullptr);
  ASSERT_TRUE(CopyPadded(wintest::ProgramFolder() + L"TestInstaller.exe",
                         m_www + L"\\cut\\DraftixDraw.exe", kInstallerBytes));
  struct Case {
    const wchar_t* path;
    const wchar_t* rate;
  } cases[] = {{L"/cut/DraftixDraw.exe", L"1"}, {L"/fail/DraftixDraw.exe", L"1.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.path));
    DeleteFileW((m_work + L"\\UpdateError.ini").c_str());
    m_values[L"UpdateEXEDownUrl"] = ServerUrl(c.path);
    m_values[L"ScreenRate"] = c.rate;
    ASSERT_TRUE(Launch());
    Click(IDC_UPDATE_NOW);
    ASSERT_TRUE(WaitUntil([&] { return Visible(IDC_BACK); }, 20000));
    wintest::Settle(m_window, 300);
    EXPECT_TRUE(Visible(IDC_FAILURE_DOWNLOAD));
    EXPECT_FALSE(Visible(IDC_PROGRESS));
    std::string entries = ErrorSection(L"IEError");
    EXPECT_FALSE(entries.empty());
    EXPECT_NE(entries.find("=0\n"), std::string::npos) << entries;
    EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe.Tmp"));
    EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe"));
    Screenshot(std::wstring(L"update-failure-") + c.rate);

    Click(IDC_BACK);
    ASSERT_TRUE(WaitUntil([&] { return !Visible(IDC_BACK); }, 5000));
    wintest::Settle(m_window, 100);
    EXPECT_FALSE(Visible(IDC_FAILURE_DOWNLOAD));
    EXPECT_TRUE(Visible(IDC_UPDATE_NOW));
    EXPECT_TRUE(Visible(IDC_NOT_NOW));
    PostMessageW(m_window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(UpdaterEnded(10000));
  }
  EXPECT_TRUE(StartsRecordedIn(m_host).empty());
}

TEST_F(UpdateEndToEnd, StorageFailuresAreRecorded) {
  ASSERT_TRUE(CopyPadded(wintest::ProgramFolder() + L"TestInstaller.exe",
                         m_www + L"\\DraftixDraw.exe", kInstallerBytes));
  // A folder where the temporary file belongs: it cannot be created, which
  // is recorded and shown as a failure.
  std::wstring blocker = m_work + L"\\DraftixDraw.exe.Tmp";
  ASSERT_TRUE(CreateDirectoryW(blocker.c_str(), nullptr));
  ASSERT_TRUE(Launch());
  Click(IDC_UPDATE_NOW);
  ASSERT_TRUE(WaitUntil([&] { return Visible(IDC_BACK); }, 20000));
  EXPECT_NE(ErrorSection(L"FileError").find("=0"), std::string::npos);
  PostMessageW(m_window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(UpdaterEnded(10000));
  RemoveDirectoryW(blocker.c_str());

  // A folder where the installer belongs: the copy fails, "CopyError" is
  // written and the window keeps its downloading view.
  std::wstring installer = m_work + L"\\DraftixDraw.exe";
  ASSERT_TRUE(CreateDirectoryW(installer.c_str(), nullptr));
  ASSERT_TRUE(Launch());
  Click(IDC_UPDATE_NOW);
  ASSERT_TRUE(WaitUntil([&] { return !ErrorSection(L"CopyError").empty(); }, 20000));
  EXPECT_EQ(ErrorSection(L"CopyError"), "Fail=0\n");
  wintest::Settle(m_window, 300);
  EXPECT_TRUE(Visible(IDC_PROGRESS));
  EXPECT_FALSE(Visible(IDC_BACK));
  EXPECT_FALSE(Visible(IDC_UPDATE_NOW));
  EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe.Tmp"));
  PostMessageW(m_window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(UpdaterEnded(10000));
  EXPECT_TRUE(StartsRecordedIn(m_host).empty());
}

TEST_F(UpdateEndToEnd, NotNowRestartsTheHostUnlessNoAutoUpdate) {
  ASSERT_TRUE(Launch());
  Click(IDC_NOT_NOW);
  DWORD exitCode = 1;
  ASSERT_TRUE(UpdaterEnded(10000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  ASSERT_TRUE(WaitUntil([&] { return !StartsRecordedIn(m_host).empty(); }, 10000));
  EXPECT_EQ(StartsRecordedIn(m_host),
            std::vector<std::string>{"DraftixHost.exe|" + ToUtf8(kHostArguments) + "&*NoUpdate*&"});

  DeleteFileW((m_host + L"\\host-starts.log").c_str());
  ASSERT_TRUE(Launch(L" NOAUTOAUPDATE"));
  Click(IDC_NOT_NOW);
  ASSERT_TRUE(UpdaterEnded(10000));
  Sleep(1500);
  EXPECT_TRUE(StartsRecordedIn(m_host).empty());
}

TEST_F(UpdateEndToEnd, ForcedByTheDescriptionHidesNotNow) {
  // Without notes on the command line the description file is read.
  m_values[L"UpdateInfo"] = L"";
  m_values[L"ScreenRate"] = L"1.5";
  std::wstring description =
      L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root><is_force>1</is_force>"
      L"<curversionnow_title>强制更新</curversionnow_title><num_description>1</num_description>"
      L"<description>安全修复 &amp; 改进</description></root>\r\n";
  ASSERT_TRUE(Launch(L"", description));
  EXPECT_FALSE(Visible(IDC_NOT_NOW));
  RECT button = ClientRectOf(m_window, GetDlgItem(m_window, IDC_UPDATE_NOW));
  RECT expected{307, 411, 457, 451};
  EXPECT_TRUE(EqualRect(&button, &expected)) << button.left << "," << button.top;
  Screenshot(L"update-forced-1.5");
  PostMessageW(m_window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(UpdaterEnded(10000));

  ASSERT_TRUE(Launch(L" NOAUTOAUPDATE", description));
  EXPECT_TRUE(Visible(IDC_NOT_NOW));
  PostMessageW(m_window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(UpdaterEnded(10000));
}

TEST_F(UpdateEndToEnd, CustomerServiceOpensAtMostOnceInThreeSeconds) {
  ASSERT_TRUE(Launch());
  std::wstring service = m_root + L"\\service";
  DWORD firstClick = GetTickCount();
  Click(IDC_CUSTOMER_SERVICE);
  Click(IDC_CUSTOMER_SERVICE);
  ASSERT_TRUE(WaitUntil([&] { return StartsRecordedIn(service).size() == 1; }, 10000));
  Sleep(1000);
  EXPECT_EQ(StartsRecordedIn(service).size(), 1u);
  DWORD elapsed = GetTickCount() - firstClick;
  if (elapsed < 3300) Sleep(3300 - elapsed);
  Click(IDC_CUSTOMER_SERVICE);
  EXPECT_TRUE(WaitUntil([&] { return StartsRecordedIn(service).size() == 2; }, 10000));

  // Manual download opens the product page and ends the updater.
  Click(IDC_MANUAL_DOWNLOAD);
  DWORD exitCode = 1;
  ASSERT_TRUE(UpdaterEnded(10000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  EXPECT_TRUE(WaitUntil([&] { return StartsRecordedIn(m_root + L"\\page").size() == 1; }, 5000));
  EXPECT_TRUE(StartsRecordedIn(m_host).empty());
}

TEST_F(UpdateEndToEnd, BadCommandLinesEndWithoutAWindow) {
  const wchar_t* cases[] = {
      L"",
      L"CurPath=C:\\x&EXEName=a.exe",  // no "signal"
      L"signal",
      // every marker, but "&type=" before "&Htdfr="
      L"CurPath=C:\\x&EXEName=a&UpdateEXEName=b&UpdateEXEDownUrl=u&UpdateInfo=i&ScreenRate=1"
      L"&type=DraftixDraw&Htdfr=0&cmdline=&CurVer=1@1&UpdateInfoTitle=t&Fileposition=C:\\w"
      L"&LatestNewVer=1&signal",
  };
  for (const wchar_t* arguments : cases) {
    wintest::CProgramUnderTest updater;
    ASSERT_TRUE(updater.Start(L"Update.exe", arguments));
    DWORD exitCode = 1;
    EXPECT_TRUE(updater.WaitForExit(10000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(wintest::WaitForAnyWindow(kTitle, nullptr, 0), nullptr);
  }
}

}  // namespace
