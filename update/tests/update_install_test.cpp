// Update now under Wine: download, check, silent install and restart of the host; failures,
// forged installers, answers without a length, closing the window on the way, and an update
// served by a web server none of our code wrote.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <iphlpapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>

#include "update/res/resource.h"
#include "update/tests/update_test_bed.h"
#include "update/win/update_platform.h"

namespace update::testing {
namespace {

constexpr int64_t kPaddedInstallerBytes = 2048000;

// The machine's first adapter address as the report writes it, found here on its own.
std::string AdapterAddress() {
  ULONG size = 0;
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return "00-00";
  std::vector<BYTE> buffer(size);
  auto* adapter = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  if (GetAdaptersInfo(adapter, &size) != NO_ERROR) return "00-00";
  char text[32];
  snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", adapter->Address[0],
           adapter->Address[1], adapter->Address[2], adapter->Address[3], adapter->Address[4],
           adapter->Address[5]);
  return text;
}

// SHA-256 in hexadecimal by the system's own hash, not the updater's.
std::wstring SystemSha256(const std::string& bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  UCHAR digest[32] = {};
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return L"";
  bool hashed = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
                BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                               static_cast<ULONG>(bytes.size()), 0) == 0 &&
                BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!hashed) return L"";
  std::wstring text;
  for (UCHAR byte : digest) {
    wchar_t pair[3];
    swprintf(pair, 3, L"%02x", byte);
    text += pair;
  }
  return text;
}

class UpdateInstall : public CUpdateTestBed {
 protected:
  // Update now; returns the positions the progress bar went through until the updater ended.
  // `shot` names a screenshot taken half way.
  std::vector<int> UpdateAndWatch(DWORD timeoutMs, DWORD* exitCode, const wchar_t* shot = nullptr) {
    Click(IDC_UPDATE_NOW);
    std::vector<int> positions;
    DWORD started = GetTickCount();
    while (!UpdaterEnded(0, exitCode) && GetTickCount() - started < timeoutMs) {
      int position = Progress();
      if (position < 0) break;  // a window that is going away answers nothing
      if (positions.empty() || positions.back() != position) positions.push_back(position);
      if (shot && position >= 40 && position <= 80) {
        wintest::Settle(m_window, 100);  // the bar repaints
        Screenshot(shot);
        shot = nullptr;
      }
      Sleep(10);
    }
    EXPECT_TRUE(UpdaterEnded(20000, exitCode)) << ::testing::PrintToString(positions);
    return positions;
  }

  void ExpectHostRestartedAfterTheUpdate() {
    ASSERT_TRUE(WaitUntil([&] { return !StartsRecordedIn(m_host).empty(); }, 10000));
    EXPECT_EQ(StartsRecordedIn(m_host),
              std::vector<std::string>{"DraftixHostNew.exe|" + Utf8(kHostArguments)});
  }

  // The failure view, an entry in `section`, and nothing started or left behind.
  void ExpectFailure(const wchar_t* section) {
    ASSERT_TRUE(WaitUntil([&] { return Visible(IDC_BACK); }, 30000));
    wintest::Settle(m_window, 200);
    EXPECT_TRUE(Visible(IDC_FAILURE_DOWNLOAD));
    EXPECT_FALSE(Visible(IDC_PROGRESS));
    std::string entries = ErrorSection(section);
    EXPECT_NE(entries.find("=0\n"), std::string::npos) << Utf8(section) << ": " << entries;
    EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe.Tmp"));
    EXPECT_TRUE(InstallerStarts().empty());
  }

  // Ends the updater (a close from its normal or failure view gives the host back, as a decline
  // does) and forgets what the run left in the work and host folders.
  void CloseAndForget() {
    if (!UpdaterEnded(0)) {
      PostMessageW(m_window, WM_CLOSE, 0, 0);
      EXPECT_TRUE(UpdaterEnded(10000));
      ExpectHostStarted(kDeclined);
      EXPECT_TRUE(WaitUntil([&] { return ProgramsRunningBelow(m_host).empty(); }, 10000));
    }
    for (const wchar_t* name : {L"\\DraftixDraw.exe", L"\\installer-starts.log",
                                L"\\UpdateError.ini", L"\\UDX_DRAW.xml"}) {
      DeleteFileW((m_work + name).c_str());
    }
    DeleteFileW((m_host + L"\\host-starts.log").c_str());
  }

  // The host copies record their starts once they run: waits for the one start expected.
  void ExpectHostStarted(const std::string& start) {
    EXPECT_TRUE(WaitUntil([&] { return !StartsRecordedIn(m_host).empty(); }, 10000));
    EXPECT_EQ(StartsRecordedIn(m_host), std::vector<std::string>{start});
  }

  const std::string kDeclined = "DraftixHost.exe|" + Utf8(kHostArguments) + "&*NoUpdate*&";

  std::wstring Description(const std::wstring& url, const std::wstring& digest) const {
    return L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root><is_force>0</is_force>"
           L"<curversionnow_title>新版本</curversionnow_title><updaateExeUrl>" +
           url +
           L"</updaateExeUrl><num_description>1</num_description><description>修复"
           L"</description><Sha256>" +
           digest + L"</Sha256></root>\r\n";
  }
};

TEST_F(UpdateInstall, UpdateNowDownloadsInstallsAndRestartsTheHost) {
  ASSERT_TRUE(PutInstaller(m_www + L"\\DraftixDraw.exe", kPaddedInstallerBytes));
  ASSERT_TRUE(Launch());
  DWORD exitCode = 1;
  std::vector<int> positions = UpdateAndWatch(60000, &exitCode, L"update-downloading-1");
  EXPECT_EQ(exitCode, 0u);
  // The bar moved in steps, never backwards, and never showed 100 before the install.
  EXPECT_GE(
      std::count_if(positions.begin(), positions.end(), [](int p) { return p > 0 && p <= 95; }), 3);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()))
      << ::testing::PrintToString(positions);
  EXPECT_EQ(ReadBytes(m_work + L"\\DraftixDraw.exe").size(), size_t(kPaddedInstallerBytes));
  EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe.Tmp"));
  EXPECT_EQ(InstallerStarts(), std::vector<std::string>{Utf8(L"/S /D=" + m_host)});
  std::string marker = ReadBytes(m_host + L"\\installer-marker.txt");
  EXPECT_NE(marker.find(Utf8(L"arguments=/S /D=" + m_host + L"\r\n")), std::string::npos) << marker;
  ExpectHostRestartedAfterTheUpdate();

  // The request log holds the download and the usage report, byte for byte.
  std::string log = Requests();
  EXPECT_NE(log.find("GET /DraftixDraw.exe\n"), std::string::npos);
  std::string report = "Post /zozivo2/Payadmin/index.php?g=api&m=Shopdesk&a=dwg_action\n";
  size_t at = log.find(report);
  ASSERT_NE(at, std::string::npos) << log;
  std::string block = log.substr(at, log.find("\nend\n", at) - at);
  EXPECT_NE(block.find("  User-Agent: Raw HTML Reader\n"), std::string::npos) << block;
  EXPECT_NE(block.find("  Content-Type: application/x-www-form-urlencoded\n"), std::string::npos);
  std::string body = "action_info=365:1&mac=" + AdapterAddress() +
                     "&username=&version=3.500000&clientfrom=7&is_vip=0";
  EXPECT_NE(block.find("\nbody " + std::to_string(body.size()) + "\n" + body), std::string::npos)
      << block;
}

TEST_F(UpdateInstall, PresentInstallerInTheNewestVersionIsNotDownloaded) {
  ASSERT_TRUE(PutInstaller(m_work + L"\\DraftixDraw.exe"));
  m_values[L"LatestNewVer"] = DX_TEST_INSTALLER_VERSION;
  m_values[L"UpdateEXEDownUrl"] = ServerUrl(L"/never-fetched.exe");
  ASSERT_TRUE(Launch());
  DWORD started = GetTickCount();
  DWORD exitCode = 1;
  std::vector<int> positions = UpdateAndWatch(60000, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_GE(GetTickCount() - started, 3000u);
  for (int step : {25, 50, 75}) {
    EXPECT_NE(std::find(positions.begin(), positions.end(), step), positions.end()) << step;
  }
  EXPECT_EQ(Requests().find("never-fetched"), std::string::npos);
  EXPECT_EQ(InstallerStarts(), std::vector<std::string>{Utf8(L"/S /D=" + m_host)});
  ExpectHostRestartedAfterTheUpdate();
}

// An installer that is done at once still leads to the host. Whether it ends before or after
// the updater looks for it is up to the scheduler here; the order of the steps that makes the
// outcome the same either way is proven natively (installation_end_test).
TEST_F(UpdateInstall, QuickInstallerStillRestartsTheHost) {
  SetEnvironmentVariableW(L"DX_INSTALLER_SECONDS", L"0");
  ASSERT_TRUE(PutInstaller(m_www + L"\\quick\\DraftixDraw.exe"));
  m_values[L"UpdateEXEDownUrl"] = ServerUrl(L"/quick/DraftixDraw.exe");
  ASSERT_TRUE(Launch());
  DWORD exitCode = 1;
  UpdateAndWatch(60000, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(InstallerStarts().size(), 1u);
  ExpectHostRestartedAfterTheUpdate();
}

// An answer is whole when its length says so, when its last chunk came, or when the connection
// ended in order; a cut one (short of its length, without the last chunk, reset) or an error
// status is a transfer error. A download without a length is not kept for a later run: nothing
// proved it whole.
TEST_F(UpdateInstall, TransfersCountOnlyWhenWhole) {
  SetEnvironmentVariableW(L"DX_INSTALLER_SECONDS", L"0");
  struct Case {
    const wchar_t* folder;
    bool whole;
    const wchar_t* scale = L"1";
    int64_t size = 0;  // the installer grown behind its program to this size
  } cases[] = {
      {L"chunked", true},
      {L"open", true},
      {L"chunked-cut", false},
      {L"open-cut", false},
      {L"cut", false, L"1.5"},
      {L"fail", false},
      // Reset in the data behind the program: the program check cannot see this cut, only the
      // transport can.
      {L"open-cut-payload", false, L"1", kPaddedInstallerBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.folder));
    std::wstring path = std::wstring(L"/") + c.folder + L"/DraftixDraw.exe";
    ASSERT_TRUE(PutInstaller(m_www + L"\\" + c.folder + L"\\DraftixDraw.exe", c.size));
    m_values[L"UpdateEXEDownUrl"] = ServerUrl(path);
    m_values[L"ScreenRate"] = c.scale;
    ASSERT_TRUE(Launch());
    if (c.whole) {
      DWORD exitCode = 1;
      UpdateAndWatch(60000, &exitCode);
      EXPECT_EQ(exitCode, 0u);
      EXPECT_EQ(InstallerStarts().size(), 1u);
      ExpectHostRestartedAfterTheUpdate();
      EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe"));
    } else {
      Click(IDC_UPDATE_NOW);
      ExpectFailure(L"IEError");
      EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe"));
      Screenshot(std::wstring(L"update-failure-") + c.scale);
      // Back shows the normal view again.
      Click(IDC_BACK);
      ASSERT_TRUE(WaitUntil([&] { return !Visible(IDC_BACK); }, 5000));
      wintest::Settle(m_window, 100);
      EXPECT_TRUE(Visible(IDC_UPDATE_NOW));
      EXPECT_TRUE(Visible(IDC_NOT_NOW));
      EXPECT_TRUE(StartsRecordedIn(m_host).empty());
    }
    CloseAndForget();
  }
}

// Only web addresses are downloaded from; anything else fails at once, before any transfer.
TEST_F(UpdateInstall, OnlyWebAddressesAreDownloaded) {
  for (const std::wstring& url :
       {L"ftp://127.0.0.1:" + m_port + L"/DraftixDraw.exe", std::wstring(L"DraftixDraw.exe")}) {
    SCOPED_TRACE(Utf8(url));
    m_values[L"UpdateEXEDownUrl"] = url;
    ASSERT_TRUE(Launch());
    Click(IDC_UPDATE_NOW);
    // An FTP client would wait for a greeting our web server never sends.
    ASSERT_TRUE(WaitUntil([&] { return Visible(IDC_BACK); }, 10000));
    EXPECT_NE(ErrorSection(L"IEError").find("=0\n"), std::string::npos);
    EXPECT_TRUE(InstallerStarts().empty());
    EXPECT_EQ(Requests().find("DraftixDraw.exe"), std::string::npos);
    CloseAndForget();
  }
}

// Host executables that are no plain file names in the host folder are never started: here one
// that leads into the browser stand-in's folder.
TEST_F(UpdateInstall, HostNamesLeadingOutOfTheHostFolderAreNotStarted) {
  SetEnvironmentVariableW(L"DX_INSTALLER_SECONDS", L"0");
  ASSERT_TRUE(PutInstaller(m_www + L"\\quick\\DraftixDraw.exe"));
  m_values[L"UpdateEXEDownUrl"] = ServerUrl(L"/quick/DraftixDraw.exe");
  m_values[L"UpdateEXEName"] = L"..\\browser\\Browser.exe";
  ASSERT_TRUE(Launch());
  DWORD exitCode = 1;
  UpdateAndWatch(60000, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(InstallerStarts().size(), 1u);
  Sleep(1500);
  EXPECT_TRUE(PagesOpened().empty());
  EXPECT_TRUE(StartsRecordedIn(m_host).empty());
}

TEST_F(UpdateInstall, ForgedInstallersAreNeverStarted) {
  SetEnvironmentVariableW(L"DX_INSTALLER_SECONDS", L"0");
  // The description gives the digest: the command line leaves the notes to it.
  m_values[L"UpdateInfo"] = L"";
  m_values[L"LatestNewVer"] = DX_TEST_INSTALLER_VERSION;
  ASSERT_TRUE(PutInstaller(m_www + L"\\good\\DraftixDraw.exe"));
  ASSERT_TRUE(PutInstaller(m_www + L"\\chunked\\DraftixDraw.exe"));
  const std::string installer = ReadBytes(m_www + L"\\good\\DraftixDraw.exe");
  const std::wstring digest = SystemSha256(installer);
  ASSERT_EQ(digest.size(), 64u);
  std::wstring otherDigest = SystemSha256("another installer");
  ASSERT_TRUE(WriteBytes(m_www + L"\\page\\DraftixDraw.exe", "<html><body>Moved</body></html>"));
  ASSERT_TRUE(PutInstaller(m_www + L"\\short\\DraftixDraw.exe", int64_t(installer.size() / 2)));
  struct Case {
    const char* what;
    const wchar_t* folder;
    std::wstring digest;
    bool present;  // already in the work folder in the newest version
    bool runs;
    const wchar_t* section = L"IntegrityError";
  } cases[] = {
      {"the digest matches", L"good", digest, false, true},
      // The digest proves whole what came without a length: it stays for a later run.
      {"without a length, the digest matches", L"chunked", digest, false, true},
      {"wrong digest", L"good", otherDigest, false, false},
      {"wrong digest, found in the work folder and downloaded again", L"good", otherDigest, true,
       false},
      {"not a program", L"page", L"", false, false},
      {"cut short", L"short", L"", false, false},
      // Known to be wrong before anything is downloaded (the folder is not even served).
      {"a digest that is no digest", L"never-fetched", L"sha256:" + digest, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.present) {
      ASSERT_TRUE(WriteBytes(m_work + L"\\DraftixDraw.exe", installer));
    }
    std::wstring url = ServerUrl(std::wstring(L"/") + c.folder + L"/DraftixDraw.exe");
    ASSERT_TRUE(Launch(L"", Description(url, c.digest)));
    if (c.runs) {
      DWORD exitCode = 1;
      UpdateAndWatch(60000, &exitCode);
      EXPECT_EQ(exitCode, 0u);
      EXPECT_EQ(InstallerStarts().size(), 1u);
      ExpectHostRestartedAfterTheUpdate();
      EXPECT_EQ(ReadBytes(m_work + L"\\DraftixDraw.exe"), installer);
    } else {
      Click(IDC_UPDATE_NOW);
      ExpectFailure(c.section);
      // Nothing that failed the check stays where it could be started by hand.
      EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe"));
    }
    CloseAndForget();
  }
  EXPECT_EQ(Requests().find("never-fetched"), std::string::npos);
}

TEST_F(UpdateInstall, StorageFailuresShowTheFailureView) {
  ASSERT_TRUE(PutInstaller(m_www + L"\\quick\\DraftixDraw.exe"));
  m_values[L"UpdateEXEDownUrl"] = ServerUrl(L"/quick/DraftixDraw.exe");
  // A folder where the temporary file belongs: it cannot be created.
  std::wstring blocker = m_work + L"\\DraftixDraw.exe.Tmp";
  ASSERT_TRUE(CreateDirectoryW(blocker.c_str(), nullptr));
  ASSERT_TRUE(Launch());
  Click(IDC_UPDATE_NOW);
  ASSERT_TRUE(WaitUntil([&] { return Visible(IDC_BACK); }, 20000));
  EXPECT_NE(ErrorSection(L"FileError").find("=0"), std::string::npos);
  EXPECT_TRUE(InstallerStarts().empty());
  CloseAndForget();
  RemoveDirectoryW(blocker.c_str());

  // A folder where the installer belongs: the download cannot take its place ("CopyError").
  std::wstring installer = m_work + L"\\DraftixDraw.exe";
  ASSERT_TRUE(CreateDirectoryW(installer.c_str(), nullptr));
  ASSERT_TRUE(Launch());
  Click(IDC_UPDATE_NOW);
  ExpectFailure(L"CopyError");
  EXPECT_EQ(ErrorSection(L"CopyError"), "Fail=0\n");
  Screenshot(L"update-failure-copy");
  EXPECT_TRUE(StartsRecordedIn(m_host).empty());
  // Closed from the failure view, the updater leaves the user with the host, as a decline does.
  PostMessageW(m_window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(UpdaterEnded(10000));
  RemoveDirectoryW(installer.c_str());
  ExpectHostStarted(kDeclined);
}

TEST_F(UpdateInstall, UnknownProductShowsTheFailureView) {
  m_values[L"type"] = L"NoSuchProduct";
  ASSERT_TRUE(Launch());
  Click(IDC_UPDATE_NOW);
  ASSERT_TRUE(WaitUntil([&] { return Visible(IDC_BACK); }, 10000));
  EXPECT_FALSE(Visible(IDC_PROGRESS));
  EXPECT_EQ(Requests().find("GET /DraftixDraw.exe"), std::string::npos);
  CloseAndForget();
}

// Every way of closing the window during the download stops it cleanly: no temporary file, no
// installer, and the host back as after a decline; manual download opens the page instead.
TEST_F(UpdateInstall, ClosingDuringTheDownloadStopsCleanly) {
  ASSERT_TRUE(PutInstaller(m_www + L"\\slow\\DraftixDraw.exe", kPaddedInstallerBytes));
  m_values[L"UpdateEXEDownUrl"] = ServerUrl(L"/slow/DraftixDraw.exe");
  struct Route {
    const char* what;
    UINT message;
    WPARAM wParam;
  } routes[] = {{"close box", WM_CLOSE, 0},
                {"system menu, taskbar, Alt+F4", WM_SYSCOMMAND, SC_CLOSE},
                {"cancel", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
                {"manual download", WM_COMMAND, MAKEWPARAM(IDC_MANUAL_DOWNLOAD, BN_CLICKED)}};
  for (const Route& route : routes) {
    SCOPED_TRACE(route.what);
    ASSERT_TRUE(Launch());
    Click(IDC_UPDATE_NOW);
    ASSERT_TRUE(WaitUntil([&] { return Progress() >= 5; }, 20000));
    DWORD asked = GetTickCount();
    PostMessageW(m_window, route.message, route.wParam, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(UpdaterEnded(10000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_LT(GetTickCount() - asked, 5000u);
    EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe.Tmp"));
    EXPECT_FALSE(Exists(m_work + L"\\DraftixDraw.exe"));
    EXPECT_TRUE(InstallerStarts().empty());
    if (route.message == WM_COMMAND && LOWORD(route.wParam) == IDC_MANUAL_DOWNLOAD) {
      EXPECT_TRUE(WaitUntil([&] { return PagesOpened().size() == 1; }, 5000));
      Sleep(500);
      EXPECT_TRUE(StartsRecordedIn(m_host).empty());
    } else {
      ASSERT_TRUE(WaitUntil([&] { return !StartsRecordedIn(m_host).empty(); }, 10000));
      EXPECT_EQ(
          StartsRecordedIn(m_host),
          std::vector<std::string>{"DraftixHost.exe|" + Utf8(kHostArguments) + "&*NoUpdate*&"});
    }
    DeleteFileW((m_host + L"\\host-starts.log").c_str());
  }
}

// While the installer runs a close is refused; the update then ends as usual.
TEST_F(UpdateInstall, ClosingDuringTheInstallIsRefused) {
  SetEnvironmentVariableW(L"DX_INSTALLER_SECONDS", L"4");
  ASSERT_TRUE(PutInstaller(m_www + L"\\quick\\DraftixDraw.exe"));
  m_values[L"UpdateEXEDownUrl"] = ServerUrl(L"/quick/DraftixDraw.exe");
  ASSERT_TRUE(Launch());
  Click(IDC_UPDATE_NOW);
  ASSERT_TRUE(WaitUntil([&] { return InstallerStarts().size() == 1; }, 20000));
  PostMessageW(m_window, WM_CLOSE, 0, 0);
  PostMessageW(m_window, WM_SYSCOMMAND, SC_CLOSE, 0);
  PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  wintest::Settle(m_window, 500);
  EXPECT_FALSE(UpdaterEnded(0));
  EXPECT_TRUE(Visible(IDC_PROGRESS));
  DWORD exitCode = 1;
  ASSERT_TRUE(UpdaterEnded(30000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  EXPECT_TRUE(ProgramsRunningBelow(m_work).empty());
  EXPECT_TRUE(Exists(m_host + L"\\installer-marker.txt"));
  ExpectHostRestartedAfterTheUpdate();
}

TEST_F(UpdateInstall, UpdatesThroughAWebServerNoneOfOurCodeWrote) {
  SetEnvironmentVariableW(L"DX_INSTALLER_SECONDS", L"0");
  wchar_t port[16] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"DX_UPDATE_TEST_PYTHON_PORT", port, 16), 0u);
  ASSERT_TRUE(PutInstaller(m_www + L"\\python\\DraftixDraw.exe", kPaddedInstallerBytes));
  m_values[L"UpdateEXEDownUrl"] =
      L"http://127.0.0.1:" + std::wstring(port) + L"/python/DraftixDraw.exe";
  ASSERT_TRUE(Launch());
  DWORD exitCode = 1;
  UpdateAndWatch(60000, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(ReadBytes(m_work + L"\\DraftixDraw.exe").size(), size_t(kPaddedInstallerBytes));
  EXPECT_EQ(InstallerStarts().size(), 1u);
  ExpectHostRestartedAfterTheUpdate();
}

}  // namespace
}  // namespace update::testing
