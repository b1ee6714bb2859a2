#include "update/tests/update_test_bed.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "shared/base/file.h"
#include "shared/base/text.h"
#include "shared/base/wide_text.h"

namespace update::testing {

namespace {

constexpr const wchar_t* kBrowserKeys[] = {L"Software\\Classes\\http\\shell\\open\\command",
                                           L"Software\\Classes\\https\\shell\\open\\command"};
constexpr wchar_t kWineBrowser[] = L"\"C:\\windows\\system32\\winebrowser.exe\" \"%1\"";

// GetEnvironmentVariableW returns 0 when the variable is unset, and the needed size when 1024
// characters are too few; both cases give an empty string.
std::wstring Environment(const wchar_t* name) {
  wchar_t value[1024];
  DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length && length < 1024 ? std::wstring(value, length) : std::wstring();
}

std::wstring DefaultValueOf(const wchar_t* key) {
  wchar_t value[1024] = {};
  // The size is in bytes and holds one character back, so the value always ends in a terminator.
  DWORD size = sizeof value - sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return L"";
  }
  return value;
}

void SetDefaultValue(const wchar_t* key, const std::wstring& value) {
  // The byte count includes the terminating null.
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, nullptr, REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

std::vector<std::string> ProgramsRunningBelow(const std::wstring& folder) {
  std::vector<std::string> running;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return running;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    // Processes that cannot be queried are skipped, not reported.
    if (!process) continue;
    wchar_t path[MAX_PATH * 2];
    DWORD length = MAX_PATH * 2;
    if (QueryFullProcessImageNameW(process, 0, path, &length) &&
        _wcsnicmp(path, (folder + L"\\").c_str(), folder.size() + 1) == 0) {
      running.push_back(Utf8(std::wstring(path, length)));
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return running;
}

// Splits on CRLF only, so a lone LF stays inside a line. A trailing CRLF adds no empty line, and
// empty or missing text gives no lines, which is how an unwritten start log reads as empty.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t begin = 0; begin < text.size();) {
    size_t end = text.find("\r\n", begin);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 2;
  }
  return lines;
}

void CUpdateTestBed::SetUp() {
  std::wstring base = Environment(L"DX_UPDATE_TEST_DIR");
  m_port = Environment(L"DX_UPDATE_TEST_PORT");
  ASSERT_FALSE(base.empty()) << "run through run_with_http_server.sh";
  m_www = base + L"\\www";
  m_requestLog = base + L"\\requests.log";
  // Requests later returns only what the log gained after this point, so a test never sees an
  // earlier test's requests.
  m_requestsBefore = ReadBytes(m_requestLog).size();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Folders are named after the test, so different tests never share files.
  m_root = base + L"\\" + base::ToWide(base::Utf8ToUtf16(info->name()));
  m_host = m_root + L"\\host";
  m_work = m_root + L"\\work";
  m_browser = m_root + L"\\browser";
  for (const std::wstring& folder : {m_host, m_work, m_browser}) {
    ASSERT_TRUE(base::CreateFolders(base::ToU16(folder)));
  }
  std::wstring host = wintest::ProgramFolder() + L"DraftixHost.exe";
  for (const std::wstring& copy : {m_host + L"\\DraftixHost.exe", m_host + L"\\DraftixHostNew.exe",
                                   m_browser + L"\\Browser.exe"}) {
    ASSERT_TRUE(CopyFileW(host.c_str(), copy.c_str(), FALSE));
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
  // The report, service and product page addresses are all set to paths on the local test server.
  SetEnvironmentVariableW(L"DRAFTIX_UPDATE_REPORT_URL", ServerUrl(L"").c_str());
  SetEnvironmentVariableW(L"DRAFTIX_UPDATE_SERVICE_URL", ServerUrl(L"/service").c_str());
  SetEnvironmentVariableW(L"DRAFTIX_UPDATE_PAGE_DraftixDraw", ServerUrl(L"/page/draw").c_str());
  // Web pages open in the recording stand-in for the browser.
  for (int i = 0; i < 2; ++i) {
    m_savedBrowsers[i] = DefaultValueOf(kBrowserKeys[i]);
    // A test that died could not put the prefix's browser back.
    if (m_savedBrowsers[i].find(L"Browser.exe") != std::wstring::npos) {
      m_savedBrowsers[i] = kWineBrowser;
    }
    SetDefaultValue(kBrowserKeys[i], L"\"" + m_browser + L"\\Browser.exe\" %1");
  }
}

void CUpdateTestBed::TearDown() {
  // Nothing a test left running may meet the next one.
  EXPECT_TRUE(UpdaterEnded(0)) << "the updater was left running";
  // Both processes are ended whatever the outcome, so a failed test leaves neither behind for the
  // next one.
  m_updater.Terminate();
  m_launcher.Terminate();
  for (int i = 0; i < 2; ++i) {
    if (!m_savedBrowsers[i].empty()) SetDefaultValue(kBrowserKeys[i], m_savedBrowsers[i]);
  }
  // Clearing the variable keeps one test's installer timing from reaching the next test.
  SetEnvironmentVariableW(L"DX_INSTALLER_SECONDS", nullptr);
  // An installer that a failing test started ends by itself.
  EXPECT_TRUE(WaitUntil([&] { return ProgramsRunningBelow(m_root).empty(); }, 15000))
      << "left running: " << ::testing::PrintToString(ProgramsRunningBelow(m_root));
}

std::wstring CUpdateTestBed::ServerUrl(const std::wstring& path) const {
  return L"http://127.0.0.1:" + m_port + path;
}

std::string CUpdateTestBed::Requests() const {
  std::string log = ReadBytes(m_requestLog);
  // min guards against a log that is shorter now than it was at SetUp.
  return log.substr(std::min(m_requestsBefore, log.size()));
}

HWND CUpdateTestBed::Launch(const std::wstring& extra, const std::wstring& description) {
  // The host of an earlier launch ends once its updater has ended.
  EXPECT_TRUE(m_launcher.WaitForExit(10000));
  std::wstring line = L"start-update";
  // Each value becomes key="value" on a single script line; the updater's path, any extra text and
  // the description file follow.
  for (const auto& [key, value] : m_values) line += L" " + key + L"=\"" + value + L"\"";
  line += L" Updater=\"" + wintest::ProgramFolder() + L"Update.exe\"";
  if (!extra.empty()) line += L" Extra=\"" + extra + L"\"";
  if (!description.empty()) {
    std::wstring source = m_root + L"\\description.xml";
    WriteBytes(source, Utf8(description));
    line += L" Description=\"" + source + L"\"";
  }
  std::wstring script = m_root + L"\\host-script.txt";
  WriteBytes(script, Utf8(line + L"\nwait-exit 600000\n"));
  m_window = nullptr;
  base::RemoveFile(base::ToU16(m_root + L"\\host.log"));  // an earlier launch's
  if (!m_launcher.Start(L"DraftixHost.exe",
                        L"--script \"" + script + L"\" --log \"" + m_root + L"\\host.log\"")) {
    return nullptr;
  }
  // The host logs the updater's process id; its window has the product's title, or none for
  // an unknown product.
  std::string log;
  size_t at = std::string::npos;
  if (!WaitUntil(
          [&] {
            log = ReadBytes(m_root + L"\\host.log");
            at = log.find("started pid=");
            // The line must be complete, with its newline, before the number is read; otherwise a
            // half-written id could be parsed.
            return at != std::string::npos && log.find('\n', at) != std::string::npos;
          },
          20000)) {
    return nullptr;
  }
  // Adding 12 skips "started pid=", and strtoul stops at the newline.
  if (!m_updater.Attach(static_cast<DWORD>(std::strtoul(log.c_str() + at + 12, nullptr, 10)))) {
    return nullptr;
  }
  // "#32770" is the standard dialog window class.
  m_window = m_updater.WaitForWindow(nullptr, L"#32770", 20000);
  if (m_window) wintest::Settle(m_window, 300);
  return m_window;
}

void CUpdateTestBed::Click(int id) const {
  // The message is posted rather than sent, so the call returns at once and the test polls for the
  // effect; lParam carries the button's handle, as a real click would.
  PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(m_window, id)));
}

bool CUpdateTestBed::Visible(int id) const {
  return IsWindowVisible(GetDlgItem(m_window, id)) != FALSE;
}

int CUpdateTestBed::Progress() const {
  DWORD_PTR position = 0;
  HWND bar = GetDlgItem(m_window, 1003);
  // Returns -1 when the control is gone or does not answer within one second; SMTO_ABORTIFHUNG
  // stops the wait early on a hung window.
  if (!bar || !SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 1000, &position)) {
    return -1;
  }
  return static_cast<int>(position);
}

bool CUpdateTestBed::UpdaterEnded(DWORD timeoutMs, DWORD* exitCode) const {
  return m_updater.WaitForExit(timeoutMs, exitCode);
}

std::vector<std::string> CUpdateTestBed::StartsRecordedIn(const std::wstring& folder) const {
  return Lines(ReadBytes(folder + L"\\host-starts.log"));
}

std::vector<std::string> CUpdateTestBed::InstallerStarts() const {
  return Lines(ReadBytes(m_work + L"\\installer-starts.log"));
}

std::vector<std::string> CUpdateTestBed::PagesOpened() const {
  std::vector<std::string> pages;
  for (const std::string& start : StartsRecordedIn(m_browser)) {
    // Keeps what follows the first '|'. A line without one is kept whole, because npos + 1 wraps
    // to 0.
    pages.push_back(start.substr(start.find('|') + 1));
  }
  return pages;
}

std::string CUpdateTestBed::ErrorSection(const wchar_t* section) const {
  wchar_t buffer[4096] = {};
  // The section comes back as key=value strings, each ended by a null. Turning nulls into newlines
  // makes a one-entry section read "Fail=0\n".
  DWORD length =
      GetPrivateProfileSectionW(section, buffer, 4096, (m_work + L"\\UpdateError.ini").c_str());
  std::wstring text(buffer, length);
  std::replace(text.begin(), text.end(), L'\0', L'\n');
  return Utf8(text);
}

void CUpdateTestBed::Screenshot(const std::wstring& name) const {
  EXPECT_TRUE(wintest::SaveScreenshot(m_window, wintest::ScreenshotFolder() + name + L".png"));
}

bool CUpdateTestBed::PutInstaller(const std::wstring& path, int64_t size) const {
  std::string bytes = ReadBytes(wintest::ProgramFolder() + L"TestInstaller.exe");
  if (bytes.empty()) return false;
  // Grown: zeros behind the image, as an installer's payload; the program and its version
  // resource stay intact. Cut: the file ends inside the image.
  if (size > 0) bytes.resize(static_cast<size_t>(size), '\0');
  return WriteBytes(path, bytes);
}

}  // namespace update::testing
