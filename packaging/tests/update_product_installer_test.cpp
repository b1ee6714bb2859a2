// Update against a real product installer, under Wine: the native test server
// (started by update/tests/run_with_http_server.sh) serves the sample
// "DraftixDraw" setup made with makensis; Update downloads it, runs it with
// "/S /D=" into the host's folder, waits for it to end and starts the host
// program that the installer has just put there.
// clang-format off
#include <windows.h>
// clang-format on
#include <gtest/gtest.h>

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

TEST(UpdateWithProductInstaller, InstallsIntoTheHostFolderAndRestartsTheInstalledHost) {
  const std::wstring base = Environment(L"DX_UPDATE_TEST_DIR");
  const std::wstring port = Environment(L"DX_UPDATE_TEST_PORT");
  ASSERT_FALSE(base.empty()) << "run through run_with_http_server.sh";
  const std::wstring server = L"http://127.0.0.1:" + port;
  SetEnvironmentVariableW(L"DRAFTIX_UPDATE_REPORT_URL", server.c_str());
  const std::wstring setup = InstallerPath(L"DraftixDraw.exe");
  const std::string setupBytes = ReadBytes(setup);
  ASSERT_FALSE(setupBytes.empty()) << Utf8(setup);
  ASSERT_TRUE(WriteBytes(base + L"\\www\\DraftixDraw.exe", setupBytes));
  const std::string hostBytes = ReadBytes(StageFolder(L"DraftixDraw") + L"\\" + kHostProgram);

  struct Case {
    const wchar_t* name;
    bool setupInWorkFolder;  // left there by an earlier run, in the newest version
    const wchar_t* urlPath;
    const wchar_t* newest;
  } cases[] = {
      {L"downloaded", false, L"/DraftixDraw.exe", L"2023.1.0.0"},
      {L"already present", true, L"/never-fetched.exe", DX_SAMPLE_PRODUCT_VERSION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    // The host's folder starts empty: a host that starts again was installed.
    const std::wstring host = FreshFolder(L"DraftixDraw 主机 " + std::wstring(c.name));
    const std::wstring work = FreshFolder(L"DraftixDraw work " + std::wstring(c.name));
    if (c.setupInWorkFolder) {
      ASSERT_TRUE(WriteBytes(work + L"\\DraftixDraw.exe", setupBytes));
    }

    wintest::CProgramUnderTest updater;
    ASSERT_TRUE(updater.Start(L"Update.exe",
                              UpdateCommandLine(host, server + c.urlPath, work, c.newest)));
    HWND window = updater.WaitForWindow(kTitle, nullptr, 20000);
    ASSERT_NE(window, nullptr);
    wintest::Settle(window, 300);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_UPDATE_NOW, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_UPDATE_NOW)));
    DWORD exitCode = 1;
    ASSERT_TRUE(updater.WaitForExit(120000, &exitCode));
    EXPECT_EQ(exitCode, 0u);

    EXPECT_EQ(ReadBytes(work + L"\\DraftixDraw.exe"), setupBytes);
    EXPECT_FALSE(Exists(work + L"\\DraftixDraw.exe.Tmp"));
    EXPECT_EQ(ReadBytes(host + L"\\" + kHostProgram), hostBytes);
    EXPECT_TRUE(Exists(host + L"\\Uninstall-DraftixDraw.exe"));
    EXPECT_EQ(MachineRegistryText(
                  L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Draftix DraftixDraw",
                  L"InstallLocation"),
              host);
    // The stand-in host records each start in host-starts.log beside itself.
    const std::wstring starts = host + L"\\host-starts.log";
    ASSERT_TRUE(WaitUntil([&] { return !ReadBytes(starts).empty(); }, 15000));
    EXPECT_EQ(ReadBytes(starts), Utf8(std::wstring(kHostProgram) + L"|" + kHostArguments + L"\r\n"));

    // The product's own uninstaller leaves the host's log, and so its folder.
    ASSERT_TRUE(UninstallSilently(host + L"\\Uninstall-DraftixDraw.exe", 60000));
    EXPECT_EQ(FilesBelow(host), std::vector<std::wstring>{L"host-starts.log"});
  }
  const std::string requests = ReadBytes(base + L"\\requests.log");
  EXPECT_NE(requests.find("GET /DraftixDraw.exe\n"), std::string::npos);
  EXPECT_EQ(requests.find("never-fetched"), std::string::npos);
}

}  // namespace
