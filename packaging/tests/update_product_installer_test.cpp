// Update against a real product installer, under Wine: the native test server
// (started by update/tests/run_with_http_server.sh) serves the sample
// "DraftixDraw" setup made with makensis; Update downloads it, runs it with
// "/S /D=" into the host's folder, waits for it to end and starts the host
// program that the installer has just put there. The same setup cut short, or
// left cut in the work folder, is never run.
// clang-format off
#include <windows.h>
// clang-format on
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "packaging/tests/installer_test_support.h"
#include "update/res/resource.h"
#include "tools/wintest/wintest/program_under_test.h"

namespace {

using namespace packaging_test;

const wchar_t kTitle[] = L"DraftixDraw升级程序";
const wchar_t kHostProgram[] = L"DraftixHost.exe";
const wchar_t kHostArguments[] = L"-open drawing.dwg";

std::wstring Environment(const wchar_t* name) {
  wchar_t value[1024];
  DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length && length < 1024 ? std::wstring(value, length) : std::wstring();
}

// The host's command line: the fourteen markers in their order.
std::wstring UpdateCommandLine(const std::wstring& hostFolder, const std::wstring& url,
                               const std::wstring& workFolder, const std::wstring& newest) {
  return L"CurPath=" + hostFolder + L"&EXEName=" + kHostProgram + L"&UpdateEXEName=" +
         kHostProgram + L"&UpdateEXEDownUrl=" + url +
         L"&UpdateInfo=修复了打印问题$$&ScreenRate=1&Htdfr=0&type=DraftixDraw&cmdline=" +
         kHostArguments + L"&CurVer=2021@3.5&UpdateInfoTitle=DraftixDraw 新版本&Fileposition=" +
         workFolder + L"&LatestNewVer=" + newest + L"&signal";
}

// The keys of one section of the work folder's UpdateError.ini.
std::wstring ErrorSection(const std::wstring& work, const wchar_t* section) {
  wchar_t buffer[4096] = {};
  DWORD length = GetPrivateProfileSectionW(section, buffer, 4096,
                                           (work + L"\\UpdateError.ini").c_str());
  std::wstring text(buffer, length);
  std::replace(text.begin(), text.end(), L'\0', L'\n');
  return text;
}

class UpdateWithProductInstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = Environment(L"DX_UPDATE_TEST_DIR");
    ASSERT_FALSE(m_base.empty()) << "run through run_with_http_server.sh";
    m_server = L"http://127.0.0.1:" + Environment(L"DX_UPDATE_TEST_PORT");
    SetEnvironmentVariableW(L"DRAFTIX_UPDATE_REPORT_URL", m_server.c_str());
    const std::wstring setup = InstallerPath(L"DraftixDraw.exe");
    m_setup = ReadBytes(setup);
    ASSERT_FALSE(m_setup.empty()) << Utf8(setup);
    m_hostProgram = ReadBytes(StageFolder(L"DraftixDraw") + L"\\" + kHostProgram);
  }

  // Starts Update for the setup at `urlPath`, with empty host and work folders named after
  // `name`; returns its window.
  HWND StartUpdate(const std::wstring& name, const wchar_t* urlPath, const std::wstring& newest) {
    m_host = FreshFolder(L"DraftixDraw 主机 " + name);
    m_work = FreshFolder(L"DraftixDraw work " + name);
    if (!m_updater.Start(L"Update.exe",
                         UpdateCommandLine(m_host, m_server + urlPath, m_work, newest))) {
      return nullptr;
    }
    HWND window = m_updater.WaitForWindow(kTitle, nullptr, 20000);
    if (window) wintest::Settle(window, 300);
    return window;
  }

  std::wstring m_base, m_server, m_host, m_work;
  std::string m_setup, m_hostProgram;
  wintest::CProgramUnderTest m_updater;
};

void ClickUpdateNow(HWND window) {
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_UPDATE_NOW, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_UPDATE_NOW)));
}

TEST_F(UpdateWithProductInstaller, InstallsIntoTheHostFolderAndRestartsTheInstalledHost) {
  ASSERT_TRUE(WriteBytes(m_base + L"\\www\\DraftixDraw.exe", m_setup));
  ASSERT_TRUE(WriteBytes(m_base + L"\\www\\chunked\\DraftixDraw.exe", m_setup));
  struct Case {
    const wchar_t* name;
    std::string inWorkFolder;  // what an earlier run left there under the installer's name
    const wchar_t* urlPath;
    const wchar_t* newest;
    bool kept;  // the setup stays in the work folder for a later run
  } cases[] = {
      {L"downloaded", "", L"/DraftixDraw.exe", L"2023.1.0.0", true},
      {L"already present", m_setup, L"/never-fetched.exe", DX_SAMPLE_PRODUCT_VERSION, true},
      // Whole programs with the newest version, whose payload was cut: fetched again.
      {L"present but cut", m_setup.substr(0, m_setup.size() - 1), L"/DraftixDraw.exe",
       DX_SAMPLE_PRODUCT_VERSION, true},
      {L"present but cut half way", m_setup.substr(0, m_setup.size() / 2), L"/DraftixDraw.exe",
       DX_SAMPLE_PRODUCT_VERSION, true},
      // Without a length nothing proves the download whole for a later run.
      {L"chunked", "", L"/chunked/DraftixDraw.exe", L"2023.1.0.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    // The host's folder starts empty: a host that starts again was installed.
    HWND window = StartUpdate(c.name, c.urlPath, c.newest);
    ASSERT_NE(window, nullptr);
    if (!c.inWorkFolder.empty()) {
      ASSERT_TRUE(WriteBytes(m_work + L"\\DraftixDraw.exe", c.inWorkFolder));
    }
    ClickUpdateNow(window);
    DWORD exitCode = 1;
    ASSERT_TRUE(m_updater.WaitForExit(120000, &exitCode));
    EXPECT_EQ(exitCode, 0u);

    EXPECT_EQ(ReadBytes(m_work + L"\\DraftixDraw.exe"), c.kept ? m_setup : std::string());
    EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe.Tmp"));
    EXPECT_EQ(ReadBytes(m_host + L"\\" + kHostProgram), m_hostProgram);
    EXPECT_TRUE(Exists(m_host + L"\\Uninstall-DraftixDraw.exe"));
    EXPECT_EQ(MachineRegistryText(
                  L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Draftix DraftixDraw",
                  L"InstallLocation"),
              m_host);
    // The stand-in host records each start in host-starts.log beside itself.
    const std::wstring starts = m_host + L"\\host-starts.log";
    ASSERT_TRUE(WaitUntil([&] { return !ReadBytes(starts).empty(); }, 15000));
    EXPECT_EQ(ReadBytes(starts), Utf8(std::wstring(kHostProgram) + L"|" + kHostArguments + L"\r\n"));

    // The product's own uninstaller leaves the host's log, and so its folder.
    ASSERT_TRUE(UninstallSilently(m_host + L"\\Uninstall-DraftixDraw.exe", 60000));
    EXPECT_EQ(FilesBelow(m_host), std::vector<std::wstring>{L"host-starts.log"});
  }
  const std::string requests = ReadBytes(m_base + L"\\requests.log");
  EXPECT_NE(requests.find("GET /DraftixDraw.exe\n"), std::string::npos);
  EXPECT_EQ(requests.find("never-fetched"), std::string::npos);
}

// The setup cut in the transfer: with its length announced, without its last chunk, and with the
// connection reset, all after 300,000 of its bytes. Its program is whole; its payload is not.
TEST_F(UpdateWithProductInstaller, ACutSetupIsATransferErrorAndNeverRuns) {
  for (const wchar_t* folder : {L"cut", L"chunked-cut", L"open-cut"}) {
    SCOPED_TRACE(Utf8(folder));
    ASSERT_TRUE(WriteBytes(m_base + L"\\www\\" + folder + L"\\DraftixDraw.exe", m_setup));
    HWND window = StartUpdate(folder, (std::wstring(L"/") + folder + L"/DraftixDraw.exe").c_str(),
                              L"2023.1.0.0");
    ASSERT_NE(window, nullptr);
    ClickUpdateNow(window);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(GetDlgItem(window, IDC_BACK)); }, 30000));
    EXPECT_NE(ErrorSection(m_work, L"IEError").find(L"=0\n"), std::wstring::npos);
    EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe"));
    EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe.Tmp"));
    // Nothing was installed.
    EXPECT_TRUE(FilesBelow(m_host).empty());
    m_updater.Terminate();
  }
}

}  // namespace
