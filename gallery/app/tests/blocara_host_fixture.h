// What the end-to-end tests of Blocara share: a host run from a script with the gallery's
// state reports in its log, a data folder per test, pauses in which the test drives the
// gallery's window, screenshots, and sample libraries of drawings with real previews.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/dwggen/dwg_sample_writer.h"
#include "tools/wintest/wintest/program_under_test.h"

namespace blocaratest {

namespace fs = std::filesystem;

inline std::string Utf8(const std::wstring& text) {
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
  // Each line "@drive" of the script pauses the host while the next of `steps`
  // drives the gallery's window from this test.
  std::vector<std::string> RunHost(const std::string& script, bool useDataFolder = true,
                                   const std::vector<std::function<void(HWND)>>& steps = {}) {
    std::string full = "clear-profile\n";
    if (useDataFolder) full += "set-profile options docDir \"" + DataFolder() + "\"\n";
    size_t pauses = 0;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
      if (line != "@drive") {
        full += line + "\n";
        continue;
      }
      const std::string step = std::to_string(pauses++);
      fs::remove(PauseFile("paused", step));  // left by an earlier run of this test
      fs::remove(PauseFile("go", step));
      full += "signal \"" + Utf8(PauseFile("paused", step).wstring()) + "\"\n";
      full += "wait-file \"" + Utf8(PauseFile("go", step).wstring()) + "\" 60000\n";
    }
    // A detached gallery outlives the host; the test ends it.
    if (script.find("\ndetach") == std::string::npos) full += "end\n";
    fs::path scriptPath = m_folder / L"script.txt";
    fs::path logPath = m_folder / L"host.log";
    std::ofstream(scriptPath, std::ios::binary) << full;
    // The gallery finds its web service through the environment the host passes on.
    ::SetEnvironmentVariableW(L"DRAFTIX_GALLERY_SERVICE_URL", m_serviceUrl.c_str());
    wintest::CProgramUnderTest host;
    EXPECT_TRUE(host.Start(L"DraftixHost.exe", L"--script \"" + scriptPath.wstring() +
                                                   L"\" --log \"" + logPath.wstring() + L"\""));
    for (size_t i = 0; i < pauses; ++i) {
      const std::string step = std::to_string(i);
      for (int wait = 0; wait < 600 && !fs::exists(PauseFile("paused", step)); ++wait) {
        ::Sleep(100);
      }
      HWND gallery = ::FindWindowW(nullptr, L"Tilevo");
      if (i < steps.size() && gallery != nullptr) steps[i](gallery);
      std::ofstream(PauseFile("go", step)) << "go";
    }
    DWORD code = 0;
    EXPECT_TRUE(host.WaitForExit(120000, &code));
    std::ifstream log(logPath, std::ios::binary);
    std::vector<std::string> logLines;
    for (std::string line; std::getline(log, line);) logLines.push_back(line);
    return logLines;
  }
  fs::path PauseFile(const char* kind, const std::string& step) const {
    return m_folder / (std::wstring(kind, kind + strlen(kind)) + L"-" +
                       std::wstring(step.begin(), step.end()));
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
  // No service unless a test names one: a refused connection ends a catalogue fetch at once.
  std::wstring m_serviceUrl = L"http://127.0.0.1:9";
};

// --- The main dialog, driven from the test while the host waits ---------------------------

inline void Pause(HWND gallery) {
  wintest::Settle(gallery, 450);  // past the 350 ms debounce of the sidebar and the categories
}

// A visible window of the gallery's thread, other than the main dialog, that has a child
// with `childId` (its dialogs).
inline HWND WaitForGalleryDialog(HWND gallery, int childId, DWORD timeoutMs = 5000) {
  struct Search {
    int childId;
    HWND gallery;
    HWND found;
  } search{childId, gallery, nullptr};
  const DWORD thread = ::GetWindowThreadProcessId(gallery, nullptr);
  for (DWORD waited = 0; waited < timeoutMs && search.found == nullptr; waited += 100) {
    ::EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) -> BOOL {
          auto* search = reinterpret_cast<Search*>(data);
          if (window != search->gallery && ::IsWindowVisible(window) &&
              ::GetDlgItem(window, search->childId) != nullptr) {
            search->found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) ::Sleep(100);
  }
  return search.found;
}

inline void Shot(HWND window, const std::wstring& name) {
  wintest::Settle(window, 400);
  EXPECT_TRUE(wintest::SaveScreenshot(window, wintest::ScreenshotFolder() + name + L".png"));
}

inline int Count(const std::vector<std::string>& lines, const std::string& line) {
  return int(std::count(lines.begin(), lines.end(), line));
}

// Categories of a library: category name → block names.
using LibraryShape = std::vector<std::pair<std::wstring, std::vector<std::wstring>>>;

// A library folder with categories of drawings that carry real previews.
inline void WriteLibrary(const fs::path& folder, const LibraryShape& categories,
                         uint32_t seed = 1) {
  for (const auto& [category, blocks] : categories) {
    for (const std::wstring& block : blocks) {
      const fs::path path = folder / category / (block + L".dwg");
      fs::create_directories(path.parent_path());
      dx::WriteBytesToFile(path,
                           dx::BuildDwgSample(dx::MakeDrawingPicture(180, 120, seed, seed % 2 == 0),
                                              dx::DwgVariant::kGood));
      ++seed;
    }
  }
}

class MainDialogTest : public BlocaraHostTest {
 protected:
  void MakeLibrary(const std::wstring& library, const LibraryShape& categories) {
    WriteLibrary(m_folder / L"data" / L"Blocara" / library, categories);
  }
  void WriteShowList(const std::vector<std::string>& libraries) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n";
    for (const std::string& library : libraries) text += "<item>" + library + "</item>\r\n";
    WriteFile(L"Blocara\\Show.xml", text + "</root>\r\n");
  }
  std::string Path(const std::wstring& relative) const {
    return Utf8((m_folder / L"data" / L"Blocara" / relative).wstring());
  }
  std::string ReadData(const std::wstring& relative) const {
    std::ifstream in(m_folder / L"data" / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace blocaratest
