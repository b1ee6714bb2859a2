// Stand-in for a product installer: accepts "/S /D=folder" like a silent setup. It records
// every start at once in "installer-starts.log" beside itself (so a test can tell that a
// forged installer never ran), stays alive for a moment (so its process can be waited for),
// then writes "installer-marker.txt" with its arguments into the target folder.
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

bool WriteText(const std::wstring& path, DWORD disposition, DWORD access,
               const std::wstring& text) {
  HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes = ToUtf8(text);
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int) {
  wchar_t self[MAX_PATH];
  DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring program(self, selfLength);
  std::wstring text(arguments);
  WriteText(program.substr(0, program.find_last_of(L'\\') + 1) + L"installer-starts.log",
            OPEN_ALWAYS, FILE_APPEND_DATA, text + L"\r\n");

  // As with the real installers, "/D=" is last and takes the rest unquoted.
  size_t target = text.find(L"/D=");
  if (text.find(L"/S") == std::wstring::npos || target == std::wstring::npos) return 2;
  std::wstring folder = text.substr(target + 3);
  Sleep(RunMilliseconds());
  std::wstring record = L"arguments=" + text + L"\r\nprogram=" + program + L"\r\n";
  return WriteText(folder + L"\\installer-marker.txt", CREATE_ALWAYS, GENERIC_WRITE, record) ? 0
                                                                                             : 3;
}
