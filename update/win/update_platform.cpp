/*
 * Win32 helpers for the updater. They read a file's product version from its version resource,
 * look for a running process by executable name, and write error entries to an INI file. They also
 * turn system or module error codes into text usable as an INI key, open files or addresses
 * through the shell, and load the update configuration from environment variables. Each call
 * stands alone, with no shared state.
 */
#include "update/win/update_platform.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <cwchar>
#include <vector>

#include "shared/base/wide_text.h"

namespace update {

bool ReadProductVersion(const std::wstring& path, std::wstring* version) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  // Size 0 means the file has no version resource or cannot be read.
  if (size == 0) return false;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return false;
  void* translation = nullptr;
  UINT translationBytes = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &translation,
                      &translationBytes) ||
      translationBytes < 4) {
    return false;
  }
  const WORD* languageAndCodePage = static_cast<const WORD*>(translation);
  wchar_t query[64];
  // For example, language 0x0409 and code page 0x04b0 give
  // \StringFileInfo\040904b0\ProductVersion.
  swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", languageAndCodePage[0],
           languageAndCodePage[1]);
  void* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), query, &text, &length) || text == nullptr) return false;
  // The length counts the terminating zero when there is one.
  std::wstring value(static_cast<const wchar_t*>(text), length);
  // Cuts the value at its first zero, so the terminator counted in the length is dropped.
  value.resize(wcsnlen(value.c_str(), value.size()));
  *version = value;
  return true;
}

bool IsProcessRunning(const std::wstring& name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
       more = Process32NextW(snapshot, &entry)) {
    // Exact, case-sensitive match with the snapshot's executable name; the loop stops at the first
    // match.
    found = name == entry.szExeFile;
  }
  CloseHandle(snapshot);
  return found;
}

void WriteErrorEntry(const std::wstring& errorFile, const wchar_t* section,
                     const std::wstring& key) {
  // Only the key carries information; the written value is always "0".
  WritePrivateProfileStringW(section, key.c_str(), L"0", errorFile.c_str());
}

std::wstring ErrorText(DWORD error, HMODULE module) {
  wchar_t buffer[512] = {};
  DWORD flags = FORMAT_MESSAGE_IGNORE_INSERTS |
                (module ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
  DWORD length = FormatMessageW(flags, module, error, 0, buffer, 512, nullptr);
  if (length == 0 && module) {
    // If the module has no text for the code, the system's message table is tried.
    length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                            error, 0, buffer, 512, nullptr);
  }
  std::wstring text = ErrorKey(std::wstring(buffer, length));
  // With no message text at all, for example for code 5, the result is "Error 5".
  return text.empty() ? L"Error " + std::to_wstring(error) : text;
}

std::wstring ErrorKey(std::wstring text) {
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  // An INI key must not span lines or contain "=".
  for (wchar_t& c : text) {
    if (c == L'\r' || c == L'\n' || c == L'=') c = L' ';
  }
  // Keys are cut to 255 characters.
  if (text.size() > 255) text.resize(255);
  return text;
}

bool OpenWithShell(const std::wstring& file, const std::wstring& parameters) {
  HINSTANCE result =
      ShellExecuteW(nullptr, L"open", file.c_str(),
                    parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOWNORMAL);
  // ShellExecuteW returns a value above 32 on success and an error code of 32 or less on failure.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

UpdateConfig LoadConfigFromEnvironment(const std::u16string& productKey) {
  auto lookup = [](std::u16string_view name) -> std::optional<std::u16string> {
    std::wstring wideName(reinterpret_cast<const wchar_t*>(name.data()), name.size());
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    // 0 means the variable is not set, which becomes an empty optional.
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    // The second call returns the length without the terminating zero, so the resize drops it.
    value.resize(length);
    return base::ToU16(value);
  };
  return LoadUpdateConfig(productKey, lookup);
}

}  // namespace update
