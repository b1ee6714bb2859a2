#pragma once
// The updater end to end under Wine, shared by its window tests and its install tests:
// DraftixHost starts Update with the host's command line; the web servers that
// run_with_http_server.sh starts serve the installer and take the usage report; TestInstaller
// plays the product's installer and records every start; copies of DraftixHost record how the
// updater starts the host again, and one of them stands in for the web browser.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/wintest/wintest/program_under_test.h"
#include "tools/wintest/wintest/test_support.h"

namespace update::testing {

using wintest::Exists;
using wintest::ReadBytes;
using wintest::Utf8;
using wintest::WaitUntil;
using wintest::WriteBytes;

inline constexpr wchar_t kTitle[] = L"DraftixDraw升级程序";
inline constexpr wchar_t kHostArguments[] = L"-open drawing.dwg";

// The programs running from `folder` or below it.
std::vector<std::string> ProgramsRunningBelow(const std::wstring& folder);
// The lines of a text file written with CR LF.
std::vector<std::string> Lines(const std::string& text);

class CUpdateTestBed : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::wstring ServerUrl(const std::wstring& path) const;
  // What our test server logged since the test began.
  std::string Requests() const;
  // The host starts Update with the command line of m_values (plus `extra`, and leaving
  // `description` as the product's update description); waits for the updater's window.
  HWND Launch(const std::wstring& extra = L"", const std::wstring& description = L"");
  void Click(int id) const;
  bool Visible(int id) const;
  // The progress bar's position; -1 when the window does not answer.
  int Progress() const;
  bool UpdaterEnded(DWORD timeoutMs, DWORD* exitCode = nullptr) const;
  // How the copies of the host in a folder were started: "<name>|<arguments>" per start.
  std::vector<std::string> StartsRecordedIn(const std::wstring& folder) const;
  // The arguments of every start of an installer in the work folder.
  std::vector<std::string> InstallerStarts() const;
  // The addresses the browser was asked to open.
  std::vector<std::string> PagesOpened() const;
  // "key=value" lines of one section of the work folder's UpdateError.ini.
  std::string ErrorSection(const wchar_t* section) const;
  void Screenshot(const std::wstring& name) const;
  // A copy of the test installer at `path`: as built, grown to `size` bytes behind its image
  // (it still runs), or cut to `size` bytes (it is no longer a whole program).
  bool PutInstaller(const std::wstring& path, int64_t size = 0) const;

  std::wstring m_port, m_www, m_requestLog, m_root, m_host, m_work, m_browser;
  std::map<std::wstring, std::wstring> m_values;
  size_t m_requestsBefore = 0;
  wintest::CProgramUnderTest m_launcher;  // the host that starts Update
  wintest::CProgramUnderTest m_updater;
  HWND m_window = nullptr;

 private:
  // The browser of the Wine prefix, put back after the test.
  std::wstring m_savedBrowsers[2];
};

}  // namespace update::testing
