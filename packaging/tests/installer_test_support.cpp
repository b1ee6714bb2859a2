#include "packaging/tests/installer_test_support.h"

// clang-format off
#include <tlhelp32.h>
// clang-format on

#include <algorithm>
#include <cwchar>
#include <filesystem>

#include "wintest/program_under_test.h"

namespace packaging_test {

namespace fs = std::filesystem;

std::wstring InstallerPath(const std::wstring& name) {
  return wintest::ProgramFolder() + L"..\\installers\\" + name;
}

std::wstring StageFolder(const std::wstring& program) {
  return wintest::ProgramFolder() + L"..\\packaging\\stage\\" + program;
}

std::wstring FreshFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  fs::path folder = fs::path(temp) / name;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  return folder.wstring();
}

bool RunAndWait(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs,
                DWORD* exitCode) {
  wintest::CProgramUnderTest process;
  return process.Start(program, arguments) && process.WaitForExit(timeoutMs, exitCode);
}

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

}  // namespace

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
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::wstring name = it->path().lexically_relative(folder).wstring();
    std::replace(name.begin(), name.end(), L'/', L'\\');
    if (it->is_directory()) name += L'\\';
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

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

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

}  // namespace packaging_test
