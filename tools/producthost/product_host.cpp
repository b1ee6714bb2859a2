// Plays the host product for the updater's tests and the demo.
//
//   ProductHost.exe launch <launch file>
//     Reads the launch file (UTF-8, one "Key=value" per line: the fourteen
//     command-line values CurPath ... LatestNewVer, plus optional Updater
//     (path of Update.exe, default beside this program), Description (a file
//     copied into Fileposition as the product's description file) and Extra
//     (text appended to the command line, e.g. " NOAUTOAUPDATE")); writes the
//     description, starts Update with the host's command line, waits for it
//     and ends with its exit code.
//
//   ProductHost.exe window-wait <title>
//   ProductHost.exe window-press <control id> <title>
//   ProductHost.exe window-close <title>
//     Scripting for the demo: waits up to 20 s for a visible window with that
//     title, then clicks one of its buttons or closes it; exit code 0 when the
//     window was found.
//
//   ProductHost.exe <anything else>
//     The host being started again: appends one line "<executable name>|<its
//     arguments>" to host-starts.log beside the program, and ends.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "framework/text.h"
#include "update_values.h"

namespace {

std::wstring OwnPath() {
  wchar_t path[MAX_PATH * 2];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  return std::wstring(path, length);
}

std::wstring FolderOf(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L"\\/"));
}

std::string ToUtf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

std::wstring FromUtf8(const std::string& bytes) {
  int size =
      MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
  return text;
}

bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  bytes->assign(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  BOOL ok = ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr);
  CloseHandle(file);
  return ok && got == bytes->size();
}

int RecordStart(const std::wstring& arguments) {
  std::wstring self = OwnPath();
  std::wstring name = self.substr(self.find_last_of(L"\\/") + 1);
  std::wstring log = FolderOf(self) + L"\\host-starts.log";
  // Several starts may race; appending under a retry keeps every line.
  for (int attempt = 0; attempt < 50; ++attempt) {
    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      std::string line = ToUtf8(name + L"|" + arguments + L"\r\n");
      DWORD written = 0;
      WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      CloseHandle(file);
      return 0;
    }
    Sleep(100);
  }
  return 1;
}

int Launch(const std::wstring& launchFile) {
  std::string bytes;
  if (!ReadWholeFile(launchFile, &bytes)) return 2;
  std::map<std::wstring, std::wstring> keys;
  std::wstring text = FromUtf8(bytes);
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find(L'\n', begin);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    size_t equals = line.find(L'=');
    if (equals != std::wstring::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
    begin = end + 1;
  }
  auto value = [&keys](const wchar_t* key) { return framework::ToU16(keys[key]); };

  update::UpdateValues values;
  values.host_folder = value(L"CurPath");
  values.host_executable = value(L"EXEName");
  values.executable_after_update = value(L"UpdateEXEName");
  values.installer_url = value(L"UpdateEXEDownUrl");
  values.update_notes = value(L"UpdateInfo");
  values.forced_text = value(L"Htdfr");
  values.product_key = value(L"type");
  values.host_arguments = value(L"cmdline");
  values.notes_title = value(L"UpdateInfoTitle");
  values.work_folder = value(L"Fileposition");
  values.newest_version = value(L"LatestNewVer");
  std::u16string commandLine =
      update::BuildUpdateCommandLine(values, value(L"ScreenRate"), value(L"CurVer"));
  commandLine += value(L"Extra");

  if (!keys[L"Description"].empty()) {
    std::wstring target = framework::ToWide(update::UpdateDescriptionPath(values));
    if (!CopyFileW(keys[L"Description"].c_str(), target.c_str(), FALSE)) return 3;
  }
  std::wstring updater = keys[L"Updater"];
  if (updater.empty()) updater = FolderOf(OwnPath()) + L"\\Update.exe";
  std::wstring processLine = L"\"" + updater + L"\" " + framework::ToWide(commandLine);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(updater.c_str(), processLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info)) {
    return 4;
  }
  CloseHandle(info.hThread);
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(info.hProcess, &exitCode);
  CloseHandle(info.hProcess);
  return static_cast<int>(exitCode);
}

HWND WaitForWindowTitled(const std::wstring& title) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    HWND window = FindWindowW(nullptr, title.c_str());
    if (window && IsWindowVisible(window)) return window;
    Sleep(100);
  }
  return nullptr;
}

int DriveWindow(const std::wstring& command, const std::wstring& rest) {
  std::wstring title = rest;
  int id = 0;
  if (command == L"window-press") {
    size_t space = rest.find(L' ');
    if (space == std::wstring::npos) return 2;
    id = _wtoi(rest.substr(0, space).c_str());
    title = rest.substr(space + 1);
  }
  HWND window = WaitForWindowTitled(title);
  if (!window) return 1;
  if (command == L"window-press") {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
  } else if (command == L"window-close") {
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int) {
  std::wstring text(arguments);
  if (text.rfind(L"launch ", 0) == 0) return Launch(text.substr(7));
  for (const wchar_t* command : {L"window-wait", L"window-press", L"window-close"}) {
    std::wstring prefix = std::wstring(command) + L" ";
    if (text.rfind(prefix, 0) == 0) return DriveWindow(command, text.substr(prefix.size()));
  }
  return RecordStart(text);
}
