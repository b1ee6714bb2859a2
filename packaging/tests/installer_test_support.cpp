#include "packaging/tests/installer_test_support.h"

// clang-format off
#include <tlhelp32.h>
// clang-format on

#include <algorithm>
#include <cwchar>

#include "shared/base/file.h"
#include "shared/base/text.h"
#include "shared/base/wide_text.h"
#include "tools/wintest/wintest/program_under_test.h"

namespace packaging_test {

namespace {

bool IsProcessRunning(const wchar_t* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
       more = Process32NextW(snapshot, &entry)) {
    found = _wcsicmp(entry.szExeFile, name) == 0;
  }
  CloseHandle(snapshot);
  return found;
}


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
  return WaitUntil([] { return !IsProcessRunning(L"Un.exe"); }, timeoutMs) &&
         !Exists(uninstaller);
}

std::vector<std::wstring> FilesBelow(const std::wstring& folder) {
  std::vector<std::wstring> names;
  CollectBelow(base::ToU16(folder), u"", &names);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  return base::ReadWholeFile(base::ToU16(path), &bytes) ? bytes : std::string();
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  return base::WriteFileAtomically(base::ToU16(path), bytes);
}

bool Exists(const std::wstring& path) { return base::PathExists(base::ToU16(path)); }

std::wstring ProductVersionOf(const std::wstring& path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::wstring();
  std::vector<BYTE> data(size);
  void* translation = nullptr;
  UINT translationBytes = 0;
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data()) ||
      !VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &translation,
                      &translationBytes) ||
      translationBytes < 4) {
    return std::wstring();
  }
  const WORD* language = static_cast<const WORD*>(translation);
  wchar_t query[64];
  swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", language[0], language[1]);
  void* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), query, &text, &length) || text == nullptr) return std::wstring();
  const auto* characters = static_cast<const wchar_t*>(text);
  return std::wstring(characters, wcsnlen(characters, length));
}

std::wstring MachineRegistryText(const std::wstring& key, const wchar_t* value) {
  wchar_t buffer[1024] = {};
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

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(50);
  }
  return true;
}

std::string Utf8(const std::wstring& text) { return base::Utf16ToUtf8(base::ToU16(text)); }

}  // namespace packaging_test
