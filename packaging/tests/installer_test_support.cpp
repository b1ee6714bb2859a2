/*
 * Helpers shared by the installer tests: paths into the build's installers and staging folders
 * relative to the test program's folder, a fresh temporary folder, running a program until it
 * exits, a silent uninstall that also waits for the uninstaller's temporary copy to end, a sorted
 * recursive folder listing, and reads of version resources and HKEY_LOCAL_MACHINE values. The
 * listing is sorted so that two folders can be compared directly.
 */
#include "packaging/tests/installer_test_support.h"

#include <algorithm>

#include "shared/base/file.h"
#include "shared/base/wide_text.h"
#include "tools/wintest/wintest/program_under_test.h"
#include "update/win/update_platform.h"

namespace packaging_test {

namespace {

// Appends each entry below `folder` to `names`, depth first, with its path relative to the top
// folder; a folder's own entry, ending in a backslash, comes before its contents. A folder that
// cannot be listed adds nothing, which also ends the recursion there.
void CollectBelow(const std::u16string& folder, const std::u16string& prefix,
                  std::vector<std::wstring>* names) {
  std::vector<base::FolderEntry> entries;
  if (!base::ListFolder(folder, &entries)) return;
  for (const base::FolderEntry& entry : entries) {
    std::u16string name = prefix + entry.name;
    if (entry.isFolder) {
      names->push_back(base::ToWide(name + u"\\"));
      CollectBelow(folder + u"\\" + entry.name, name + u"\\", names);
    } else {
      names->push_back(base::ToWide(name));
    }
  }
}

}  // namespace

std::wstring InstallerPath(const std::wstring& name) {
  return wintest::ProgramFolder() + L"..\\installers\\" + name;
}

std::wstring StageFolder(const std::wstring& program) {
  return wintest::ProgramFolder() + L"..\\packaging\\stage\\" + program;
}

std::wstring FreshFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::u16string folder = base::ToU16(temp) + base::ToU16(name);
  // Removing the folder first means that one left behind by an earlier run starts empty again.
  base::RemoveFolderTree(folder);
  base::CreateFolders(folder);
  return base::ToWide(folder);
}

bool RunAndWait(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs,
                DWORD* exitCode) {
  wintest::CProgramUnderTest process;
  return process.Start(program, arguments) && process.WaitForExit(timeoutMs, exitCode);
}

bool UninstallSilently(const std::wstring& uninstaller, DWORD timeoutMs) {
  DWORD exitCode = 1;
  if (!RunAndWait(uninstaller, L"/S", timeoutMs, &exitCode) || exitCode != 0) return false;
  // The copy runs as "Un.exe" from the temporary folder; it was started
  // before the original ended.
  return WaitUntil([] { return !update::IsProcessRunning(L"Un.exe"); }, timeoutMs) &&
         !Exists(uninstaller);
}

std::vector<std::wstring> FilesBelow(const std::wstring& folder) {
  std::vector<std::wstring> names;
  CollectBelow(base::ToU16(folder), u"", &names);
  std::sort(names.begin(), names.end());
  return names;
}

std::wstring ProductVersionOf(const std::wstring& path) {
  std::wstring version;
  return update::ReadProductVersion(path, &version) ? version : std::wstring();
}

std::wstring MachineRegistryText(const std::wstring& key, const wchar_t* value) {
  wchar_t buffer[1024] = {};
  // The size is in bytes and keeps one wchar_t spare, so the zeroed buffer always ends the text; a
  // value too long for the buffer makes the call fail and reads as empty.
  DWORD bytes = sizeof buffer - sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), value, RRF_RT_REG_SZ, nullptr, buffer,
                   &bytes) != ERROR_SUCCESS) {
    return std::wstring();
  }
  return buffer;
}

bool MachineRegistryKeyExists(const std::wstring& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(handle);
  return true;
}

}  // namespace packaging_test
