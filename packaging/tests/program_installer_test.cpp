// Each program's installer under Wine, as a user or an administrator's script
// runs it: silently into a chosen folder ("/S /D=", a folder name with a space
// and Chinese text), the files in place and carrying the release version, the
// program started from there showing its window, and the uninstaller taking
// away exactly what was installed, with the data the program keeps beside itself.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on
#include <gtest/gtest.h>

#include <string>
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
};

// Each build packs its own programs: Blocara and Update are 64-bit, Drawfind 32-bit.
std::vector<ProgramCase> Cases() {
#if defined(_WIN64)
  return {
      {L"Blocara", L"Blocara.exe",
       {L"TesselSkin\\images_1.png", L"TesselSkin\\images_4.png", L"TesselSkin\\main_1.png",
        L"TesselSkin\\main_4.png"},
       L",run flag=\"VOZAZEV20190707\" hwnd=\"0\" class=\"\"/.", L"Tilevo", false, nullptr, {}},
      // Another product than the updater's own tests use: their window is theirs.
      {L"Update", L"Update.exe", {},
       L"CurPath=C:\\host&EXEName=host.exe&UpdateEXEName=host.exe&UpdateEXEDownUrl="
       L"http://127.0.0.1:9/none.exe&UpdateInfo=一$$二$$&ScreenRate=1&Htdfr=0&type=DraftixHome"
       L"&cmdline=&CurVer=2021@3.5&UpdateInfoTitle=新版本&Fileposition=C:\\windows\\temp"
       L"&LatestNewVer=9&signal",
       L"DraftixHome升级程序", false, nullptr, {}},
  };
#else
  return {
      {L"Drawfind", L"Drawfind.exe", {}, L"", L"Draftix搜图V2.3", true, L"Draftix 搜图.lnk",
       {L"ntfsqs.db", L"ext.db", L"ntfsqs_s.db", L"ext_s.db"}},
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
    wintest::CProgramUnderTest running;
    ASSERT_TRUE(running.Start(program, c.arguments));
    HWND window = running.WaitForWindow(c.windowTitle, nullptr, 30000);
    ASSERT_NE(window, nullptr);
    wintest::Settle(window, 500);
    EXPECT_TRUE(wintest::SaveScreenshot(
        window, wintest::ScreenshotFolder() + L"installed-" + product + L".png"));
    if (!c.resident) running.Terminate();
    for (const std::wstring& name : c.programData) {
      ASSERT_TRUE(WriteBytes(folder + L"\\" + name, "data"));
    }

    // The uninstaller leaves the user's file, and so the folder, in place.
    ASSERT_TRUE(UninstallSilently(folder + L"\\Uninstall-" + product + L".exe", 60000));
    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{L"我的笔记.txt"});
    EXPECT_FALSE(MachineRegistryKeyExists(UninstallKey(product)));
    if (c.startMenuEntry) {
      EXPECT_FALSE(Exists(CommonProgramsFolder() + L"\\" + c.startMenuEntry));
    }
    if (c.resident) {
      EXPECT_TRUE(running.WaitForExit(10000));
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
