// Stand-in for a product installer: accepts "/S /D=folder" like a silent
// setup, stays alive for a moment (so its process can be waited for), then
// writes "installer-marker.txt" with its arguments into the target folder.
// DX_INSTALLER_SECONDS overrides the default run time of 2 seconds.
#include <windows.h>

#include <string>

namespace {

DWORD RunMilliseconds() {
  wchar_t value[32];
  DWORD length = GetEnvironmentVariableW(L"DX_INSTALLER_SECONDS", value, 32);
  if (length == 0 || length >= 32) return 2000;
  return static_cast<DWORD>(_wtoi(value)) * 1000;
}

std::string ToUtf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int) {
  std::wstring text(arguments);
  // As with the real installers, "/D=" is last and takes the rest unquoted.
  size_t target = text.find(L"/D=");
  if (text.find(L"/S") == std::wstring::npos || target == std::wstring::npos) return 2;
  std::wstring folder = text.substr(target + 3);
  Sleep(RunMilliseconds());

  wchar_t self[MAX_PATH];
  DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring record =
      L"arguments=" + text + L"\r\nprogram=" + std::wstring(self, selfLength) + L"\r\n";
  std::wstring marker = folder + L"\\installer-marker.txt";
  HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  std::string bytes = ToUtf8(record);
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok ? 0 : 3;
}
