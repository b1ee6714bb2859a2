// Each program's installer under Wine, as a user or an administrator's script
// runs it: silently into a chosen folder ("/S /D=", a folder name with a space
// and Chinese text), the files in place and carrying the release version, the
// program started from there showing its window (Blocara's with its skin
// pictures), a second install over the running program (which ends it first or
// changes nothing), and the uninstaller taking away exactly what was installed,
// with the data the program keeps beside itself.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "packaging/tests/installer_test_support.h"
#include "tools/wintest/wintest/program_under_test.h"

namespace {

using namespace packaging_test;

struct ProgramCase {
  const wchar_t* product;     // as in the installer's name and registry key
  const wchar_t* program;     // the program's file in its folder
  std::vector<std::wstring> requiredFiles;  // beside the program (the rest of the folder)
  const wchar_t* arguments;   // how the program is started
  const wchar_t* windowTitle;
  bool resident;              // stays running: the uninstaller must end it
  const wchar_t* startMenuEntry;  // under the common programs folder, or null
  std::vector<std::wstring> programData;  // files the program writes beside itself
  // What a setup or uninstaller run while the program runs does: ends the program first
  // (asked to close, or ended when it stays resident), or leaves everything as it is and
  // fails (exit code 2).
  bool endsRunningProgram;
};

// Each build packs its own programs: Blocara and Update are 64-bit, Drawfind 32-bit.
std::vector<ProgramCase> Cases() {
#if defined(_WIN64)
  return {
      {L"Blocara", L"Blocara.exe",
       {L"TesselSkin\\images_1.png", L"TesselSkin\\images_4.png", L"TesselSkin\\main_1.png",
        L"TesselSkin\\main_4.png"},
       L",run flag=\"VOZAZEV20190707\" hwnd=\"0\" class=\"\"/.", L"Tilevo", false, nullptr, {},
       true},
      // Another product than the updater's own tests use: their window is theirs.
      {L"Update", L"Update.exe", {},
       L"CurPath=C:\\host&EXEName=host.exe&UpdateEXEName=host.exe&UpdateEXEDownUrl="
       L"http://127.0.0.1:9/none.exe&UpdateInfo=一$$二$$&ScreenRate=1&Htdfr=0&type=DraftixHome"
       L"&cmdline=&CurVer=2021@3.5&UpdateInfoTitle=新版本&Fileposition=C:\\windows\\temp"
       L"&LatestNewVer=9&signal",
       L"DraftixHome升级程序", false, nullptr, {}, false},
  };
#else
  return {
      {L"Drawfind", L"Drawfind.exe", {}, L"", L"Draftix搜图V2.3", true, L"Draftix 搜图.lnk",
       {L"ntfsqs.db", L"ext.db", L"ntfsqs_s.db", L"ext_s.db"}, true},
  };
#endif
}

std::wstring UninstallKey(const std::wstring& product) {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Draftix " + product;
}

std::wstring CommonProgramsFolder() {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, folder);
  return folder;
}

// When each file below `folder` was last written.
std::vector<std::pair<std::wstring, FILETIME>> WriteTimesBelow(const std::wstring& folder) {
  std::vector<std::pair<std::wstring, FILETIME>> times;
  for (const std::wstring& name : FilesBelow(folder)) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW((folder + L"\\" + name).c_str(), GetFileExInfoStandard, &data);
    times.push_back({name, data.ftLastWriteTime});
  }
  return times;
}

bool SameWriteTimes(const std::vector<std::pair<std::wstring, FILETIME>>& a,
                    const std::vector<std::pair<std::wstring, FILETIME>>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.first == y.first && CompareFileTime(&x.second, &y.second) == 0;
  });
}

// Blocara's skin pictures reached the screen: the sidebar has the background picture's shade
// (white without it) and the search box shows the sprite sheet's magnifier (empty without it).
void ExpectSkinPainted(HWND window) {
  wintest::CWindowPixels pixels;
  ASSERT_TRUE(pixels.Capture(window));
  const double scale = pixels.Width() / 735.0;
  auto at = [&](int x, int y) { return pixels.At(int(x * scale), int(y * scale)); };
  COLORREF sidebar = at(56, 400);
  EXPECT_TRUE(abs(GetRValue(sidebar) - 247) <= 3 && abs(GetGValue(sidebar) - 248) <= 3 &&
              abs(GetBValue(sidebar) - 250) <= 3)
      << "sidebar " << GetRValue(sidebar) << "," << GetGValue(sidebar) << ","
      << GetBValue(sidebar);
  int magnifier = 0;
  for (int y = 46; y < 60; ++y) {
    for (int x = 19; x < 33; ++x) {
      COLORREF colour = at(x, y);
      if (GetRValue(colour) < 200 && GetGValue(colour) < 200 && GetBValue(colour) < 200) {
        ++magnifier;
      }
    }
  }
  EXPECT_GE(magnifier, 10) << "grey pixels of the magnifier";
}

TEST(ProgramInstaller, InstallsStartsAndUninstallsSilently) {
  for (const ProgramCase& c : Cases()) {
    SCOPED_TRACE(Utf8(c.product));
    const std::wstring product = c.product;
    const std::wstring installer = InstallerPath(product + L"-setup.exe");
    const std::wstring stage = StageFolder(product);
    ASSERT_TRUE(Exists(installer)) << Utf8(installer);
    EXPECT_EQ(ProductVersionOf(installer), DX_VERSION);

    // A folder the user chose, which already holds a file of theirs.
    std::wstring folder = FreshFolder(L"Draftix 安装 " + product);
    ASSERT_TRUE(WriteBytes(folder + L"\\我的笔记.txt", "mine"));
    DWORD exitCode = 1;
    ASSERT_TRUE(RunAndWait(installer, L"/S /D=" + folder, 60000, &exitCode));
    EXPECT_EQ(exitCode, 0u);

    // The folder holds the staged program folder, byte for byte, and the uninstaller.
    std::vector<std::wstring> expected = FilesBelow(stage);
    expected.push_back(L"Uninstall-" + product + L".exe");
    expected.push_back(L"我的笔记.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesBelow(folder), expected);
    for (const std::wstring& name : c.requiredFiles) {
      EXPECT_TRUE(Exists(folder + L"\\" + name)) << Utf8(name);
    }
    for (const std::wstring& name : FilesBelow(stage)) {
      if (name.back() == L'\\') continue;
      EXPECT_EQ(ReadBytes(folder + L"\\" + name), ReadBytes(stage + L"\\" + name)) << Utf8(name);
    }
    const std::wstring program = folder + L"\\" + c.program;
    EXPECT_EQ(ProductVersionOf(program), DX_VERSION);
    EXPECT_EQ(MachineRegistryText(UninstallKey(product), L"InstallLocation"), folder);
    if (c.startMenuEntry) {
      EXPECT_TRUE(Exists(CommonProgramsFolder() + L"\\" + c.startMenuEntry));
    }

    // Started from where it was installed, the program shows its window.
    const std::wstring uninstaller = folder + L"\\Uninstall-" + product + L".exe";
    wintest::CProgramUnderTest running;
    auto start = [&] {
      if (!running.Start(program, c.arguments)) return HWND(nullptr);
      HWND window = running.WaitForWindow(c.windowTitle, nullptr, 30000);
      if (window) wintest::Settle(window, 500);
      return window;
    };
    HWND window = start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(wintest::SaveScreenshot(
        window, wintest::ScreenshotFolder() + L"installed-" + product + L".png"));
    if (product == L"Blocara") ExpectSkinPainted(window);

    // Installed again over the running program: the program ends first, or nothing changes.
    const auto writeTimes = WriteTimesBelow(folder);
    Sleep(1100);  // a file written again would carry a later time
    DWORD again = 1;
    ASSERT_TRUE(RunAndWait(installer, L"/S /D=" + folder, 60000, &again));
    if (c.endsRunningProgram) {
      EXPECT_EQ(again, 0u);
      EXPECT_TRUE(running.WaitForExit(15000));
      EXPECT_EQ(FilesBelow(folder), expected);
      ASSERT_NE(start(), nullptr);  // for the uninstaller to end it in its turn
    } else {
      EXPECT_EQ(again, 2u);
      EXPECT_FALSE(running.WaitForExit(0));
      EXPECT_TRUE(SameWriteTimes(WriteTimesBelow(folder), writeTimes));
      // Its uninstaller leaves it alone as well.
      EXPECT_FALSE(UninstallSilently(uninstaller, 60000));
      EXPECT_EQ(FilesBelow(folder), expected);
      EXPECT_TRUE(MachineRegistryKeyExists(UninstallKey(product)));
      running.Terminate();
    }
    for (const std::wstring& name : c.programData) {
      ASSERT_TRUE(WriteBytes(folder + L"\\" + name, "data"));
    }

    // The uninstaller leaves the user's file, and so the folder, in place.
    ASSERT_TRUE(UninstallSilently(uninstaller, 60000));
    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{L"我的笔记.txt"});
    EXPECT_FALSE(MachineRegistryKeyExists(UninstallKey(product)));
    if (c.startMenuEntry) {
      EXPECT_FALSE(Exists(CommonProgramsFolder() + L"\\" + c.startMenuEntry));
    }
    if (c.endsRunningProgram) {
      EXPECT_TRUE(running.WaitForExit(15000));
    }

    // Installed into a folder of its own, the uninstaller removes the folder too.
    std::wstring own = FreshFolder(product + L" alone");
    ASSERT_TRUE(RunAndWait(installer, L"/S /D=" + own, 60000, &exitCode));
    ASSERT_TRUE(Exists(own + L"\\" + c.program));
    ASSERT_TRUE(UninstallSilently(own + L"\\Uninstall-" + product + L".exe", 60000));
    EXPECT_FALSE(Exists(own));
  }
}

#if !defined(_WIN64)
// The manifest compiled into the program (resource 1 of type 24).
std::string ManifestOf(const std::wstring& path) {
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return std::string();
  std::string text;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
    if (HGLOBAL loaded = LoadResource(module, found)) {
      text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    }
  }
  FreeLibrary(module);
  return text;
}

// Drawfind reads raw volumes: the shipped program asks for administrator rights.
TEST(ProgramInstaller, DrawfindAsksForAdministratorRights) {
  std::string manifest = ManifestOf(StageFolder(L"Drawfind") + L"\\Drawfind.exe");
  EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos) << manifest;
}
#endif

}  // namespace
