// DraftixHost: plays the host CAD program for Blocara (and later Update).
//
//   DraftixHost [--script FILE] [--log FILE]
//
// Commands come from the script file, or from standard input when no file
// is given, one per line, and run in order; the program ends after the
// last one and then ends the programs it started (unless "detach" was
// given). Every request the gallery sends is logged as it arrives. Paths
// starting with "/" are taken as Wine's root drive (Z:). The commands:
//
//   start [flag=F] [hwnd=H] [search=S] [class=C] [oper=O] [exe=E]
//                             start Blocara (or E) with the launch markup;
//                             flag and hwnd default to the handshake value
//                             and this program's window
//   start-raw TEXT            start Blocara with TEXT as its whole command line
//   wait-window [MS]          wait for the gallery's visible window "Tilevo"
//   wait-exit [MS]            wait for the last started program to end
//   command N [LPARAM]        send WM_HOST_COMMAND N (lParam: this window)
//   post-command N [LPARAM]   the same, posted
//   copydata N TEXT           send copy-data record N with TEXT
//   userid N | userid none    answer requests 12 and 13 with N, or never
//   query                     log the gallery's state report
//   expect-request CODE [MS]  wait for a request with that code
//   close                     post WM_CLOSE to the gallery
//   end                       end every started program that still runs
//   detach                    leave started programs running at the end
//   set-profile SECTION ENTRY TEXT | set-profile-int SECTION ENTRY N
//   get-profile SECTION ENTRY | clear-profile
//                             Blocara's values under HKCU\Software\Draftix\Blocara
//   signal FILE               create FILE (for a driving shell script)
//   wait-file FILE [MS]       wait until FILE exists
//   sleep MS | echo TEXT | window-text
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gallery_messages.h"
#include "host_script.h"

namespace {

using gallery::WM_GALLERY_REQUEST;
using gallery::WM_HOST_COMMAND;

constexpr wchar_t kWindowClass[] = L"DraftixHostWindow";
constexpr wchar_t kGalleryTitle[] = L"Tilevo";
constexpr wchar_t kProfileRoot[] = L"Software\\Draftix\\Blocara";
constexpr UINT WM_SCRIPT_LINES = WM_APP + 1;
constexpr DWORD kDefaultWait = 15000;
constexpr size_t kShownLogLines = 10;

std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
  return narrow;
}

// "/tmp/x" -> "Z:\tmp\x"; other paths unchanged.
std::wstring FilePath(const std::string& path) {
  std::wstring wide = Widen(path);
  if (wide.empty() || wide[0] != L'/') return wide;
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return L"Z:" + wide;
}

DWORD NumberOr(const std::vector<std::string>& arguments, size_t index, DWORD fallback) {
  return index < arguments.size() ? static_cast<DWORD>(std::stoul(arguments[index])) : fallback;
}

long long SignedNumber(const std::string& text) {
  return std::stoll(text, nullptr, 0);
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

class CHost {
 public:
  int Run(int argc, wchar_t** argv);

 private:
  static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  void OnRequest(WPARAM galleryWindow, LPARAM code);
  void OnPaint();

  void ReadScript(FILE* input);
  void RunQueuedLines();
  void Execute(const host::ScriptCommand& command);
  void Log(const std::wstring& line);

  // Pumps messages until the condition holds or the time is over.
  bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds);
  HWND GalleryWindow() const;
  bool StartProgram(const std::wstring& exe, const std::wstring& arguments);
  void EndStartedPrograms();
  std::wstring OwnHandleText() const;

  HWND m_window = nullptr;
  FILE* m_log = nullptr;
  std::vector<std::wstring> m_shownLines;
  HFONT m_font = nullptr;

  std::mutex m_queueLock;
  std::deque<std::string> m_queue;
  bool m_inputEnded = false;
  bool m_running = false;

  std::vector<PROCESS_INFORMATION> m_started;
  bool m_detach = false;
  bool m_answerUserId = true;
  int m_userId = 1;
  std::map<LPARAM, int> m_requestsSeen;
  std::map<LPARAM, int> m_requestsExpected;
};

int CHost::Run(int argc, wchar_t** argv) {
  std::wstring scriptPath;
  std::wstring logPath;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::wstring option = argv[i];
    if (option == L"--script") scriptPath = FilePath(Narrow(argv[i + 1]));
    if (option == L"--log") logPath = FilePath(Narrow(argv[i + 1]));
  }
  _setmode(_fileno(stdout), _O_BINARY);
  if (!logPath.empty()) m_log = _wfopen(logPath.c_str(), L"wb");

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = StaticWindowProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kWindowClass;
  ::RegisterClassW(&windowClass);
  int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  m_window = ::CreateWindowExW(0, kWindowClass, L"Draftix Host", WS_OVERLAPPEDWINDOW, 10,
                               screenHeight - 250, 520, 230, nullptr, nullptr,
                               windowClass.hInstance, this);
  if (m_window == nullptr) return 2;
  m_font = ::CreateFontW(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                         L"微软雅黑");
  ::ShowWindow(m_window, SW_SHOWNOACTIVATE);
  Log(L"host window=" + OwnHandleText());

  FILE* input = stdin;
  if (!scriptPath.empty()) {
    input = _wfopen(scriptPath.c_str(), L"rb");
    if (input == nullptr) {
      Log(L"error cannot open script " + scriptPath);
      return 2;
    }
  } else {
    _setmode(_fileno(stdin), _O_BINARY);
  }
  std::thread reader([this, input] { ReadScript(input); });

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  reader.join();
  if (input != stdin) fclose(input);
  if (!m_detach) EndStartedPrograms();
  for (PROCESS_INFORMATION& process : m_started) {
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  Log(L"host done");
  if (m_log != nullptr) fclose(m_log);
  if (m_font != nullptr) ::DeleteObject(m_font);
  return 0;
}

void CHost::ReadScript(FILE* input) {
  char buffer[65536];
  std::string pending;
  while (fgets(buffer, sizeof(buffer), input) != nullptr) {
    pending += buffer;
    if (pending.empty() || pending.back() != '\n') continue;  // a longer line goes on
    pending.pop_back();
    {
      std::lock_guard<std::mutex> lock(m_queueLock);
      m_queue.push_back(pending);
    }
    pending.clear();
    ::PostMessageW(m_window, WM_SCRIPT_LINES, 0, 0);
  }
  std::lock_guard<std::mutex> lock(m_queueLock);
  if (!pending.empty()) m_queue.push_back(pending);
  m_inputEnded = true;
  ::PostMessageW(m_window, WM_SCRIPT_LINES, 0, 0);
}

void CHost::RunQueuedLines() {
  if (m_running) return;  // a waiting command pumps messages; the outer run continues
  m_running = true;
  for (;;) {
    std::string line;
    bool haveLine = false;
    bool ended = false;
    {
      std::lock_guard<std::mutex> lock(m_queueLock);
      if (!m_queue.empty()) {
        line = m_queue.front();
        m_queue.pop_front();
        haveLine = true;
      } else {
        ended = m_inputEnded;
      }
    }
    if (!haveLine) {
      if (ended) ::DestroyWindow(m_window);
      break;
    }
    host::ScriptCommand command;
    if (host::ParseScriptLine(line, command)) Execute(command);
  }
  m_running = false;
}

void CHost::Log(const std::wstring& line) {
  std::string text = Narrow(line) + "\n";
  fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
  if (m_log != nullptr) {
    fwrite(text.data(), 1, text.size(), m_log);
    fflush(m_log);
  }
  m_shownLines.push_back(line);
  if (m_shownLines.size() > kShownLogLines) m_shownLines.erase(m_shownLines.begin());
  if (m_window != nullptr) ::InvalidateRect(m_window, nullptr, TRUE);
}

bool CHost::WaitUntil(const std::function<bool()>& condition, DWORD milliseconds) {
  DWORD start = ::GetTickCount();
  while (!condition()) {
    DWORD elapsed = ::GetTickCount() - start;
    if (elapsed >= milliseconds) return condition();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, (std::min<DWORD>)(milliseconds - elapsed, 50),
                                QS_ALLINPUT);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return condition();
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  return true;
}

HWND CHost::GalleryWindow() const {
  return ::FindWindowW(L"#32770", kGalleryTitle);
}

std::wstring CHost::OwnHandleText() const {
  // The gallery reads the handle as a signed 32-bit number.
  return std::to_wstring(static_cast<int32_t>(reinterpret_cast<intptr_t>(m_window)));
}

bool CHost::StartProgram(const std::wstring& exe, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
    Log(L"error cannot start " + exe + L" (" + std::to_wstring(::GetLastError()) + L")");
    return false;
  }
  m_started.push_back(process);
  Log(L"started pid=" + std::to_wstring(process.dwProcessId));
  return true;
}

void CHost::EndStartedPrograms() {
  int ended = 0;
  for (PROCESS_INFORMATION& process : m_started) {
    if (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(process.hProcess, 1);
      ::WaitForSingleObject(process.hProcess, 5000);
      ++ended;
    }
  }
  Log(L"ended " + std::to_wstring(ended));
}

void CHost::Execute(const host::ScriptCommand& command) {
  const std::string& name = command.name;
  const std::vector<std::string>& args = command.arguments;
  try {
    if (name == "start") {
      std::wstring exe = ProgramFolder() + L"Blocara.exe";
      std::vector<std::pair<std::u16string, std::u16string>> attributes;
      auto u16 = [](const std::wstring& text) { return std::u16string(text.begin(), text.end()); };
      std::wstring flag = L"VOZAZEV20190707";
      std::wstring handle = OwnHandleText();
      std::vector<std::pair<std::u16string, std::u16string>> optional;
      for (const std::string& argument : args) {
        std::string key, value;
        if (!host::SplitKeyValue(argument, key, value)) continue;
        if (key == "exe") {
          exe = FilePath(value);
        } else if (key == "flag") {
          flag = Widen(value);
        } else if (key == "hwnd") {
          handle = Widen(value);
        } else {
          optional.emplace_back(u16(Widen(key)), u16(Widen(value)));
        }
      }
      attributes.emplace_back(u"flag", u16(flag));
      attributes.emplace_back(u"hwnd", u16(handle));
      attributes.insert(attributes.end(), optional.begin(), optional.end());
      std::u16string markup = host::BuildLaunchMarkup(attributes);
      StartProgram(exe, std::wstring(markup.begin(), markup.end()));
    } else if (name == "start-raw") {
      StartProgram(ProgramFolder() + L"Blocara.exe", args.empty() ? L"" : Widen(args[0]));
    } else if (name == "wait-window") {
      bool found = WaitUntil(
          [this] {
            HWND gallery = GalleryWindow();
            return gallery != nullptr && ::IsWindowVisible(gallery);
          },
          NumberOr(args, 0, kDefaultWait));
      Log(found ? L"window found" : L"window missing");
    } else if (name == "wait-exit") {
      if (m_started.empty()) {
        Log(L"error nothing started");
        return;
      }
      HANDLE process = m_started.back().hProcess;
      bool ended =
          WaitUntil([process] { return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0; },
                    NumberOr(args, 0, kDefaultWait));
      DWORD code = 0;
      ::GetExitCodeProcess(process, &code);
      Log(ended ? L"exited code=" + std::to_wstring(code) : L"running");
    } else if (name == "command" || name == "post-command") {
      WPARAM code = static_cast<WPARAM>(SignedNumber(args.at(0)));
      LPARAM argument = args.size() > 1 ? static_cast<LPARAM>(SignedNumber(args[1]))
                                        : reinterpret_cast<LPARAM>(m_window);
      HWND gallery = GalleryWindow();
      if (gallery == nullptr) {
        Log(L"error no gallery window");
      } else if (name == "command") {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(gallery, WM_HOST_COMMAND, code, argument, SMTO_NORMAL, 5000, &result);
        Log(L"sent command " + Widen(args[0]));
      } else {
        ::PostMessageW(gallery, WM_HOST_COMMAND, code, argument);
        Log(L"posted command " + Widen(args[0]));
      }
    } else if (name == "copydata") {
      HWND gallery = GalleryWindow();
      std::wstring text = args.size() > 1 ? Widen(args[1]) : std::wstring();
      if (gallery == nullptr) {
        Log(L"error no gallery window");
        return;
      }
      COPYDATASTRUCT data = {static_cast<ULONG_PTR>(std::stoul(args.at(0))),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), text.data()};
      DWORD_PTR result = 0;
      ::SendMessageTimeoutW(gallery, WM_COPYDATA, reinterpret_cast<WPARAM>(m_window),
                            reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 5000, &result);
      Log(L"sent copydata " + Widen(args[0]) + L" result=" + std::to_wstring(result));
    } else if (name == "userid") {
      m_answerUserId = args.at(0) != "none";
      if (m_answerUserId) m_userId = static_cast<int>(SignedNumber(args[0]));
    } else if (name == "query") {
      HWND gallery = GalleryWindow();
      DWORD_PTR result = 0;
      if (gallery == nullptr || !::SendMessageTimeoutW(gallery, gallery::WM_GALLERY_STATE_QUERY,
                                                       reinterpret_cast<WPARAM>(m_window), 0,
                                                       SMTO_NORMAL, 5000, &result)) {
        Log(L"error no state");
      }
    } else if (name == "expect-request") {
      LPARAM code = static_cast<LPARAM>(SignedNumber(args.at(0)));
      bool got = WaitUntil([this, code] { return m_requestsSeen[code] > m_requestsExpected[code]; },
                           NumberOr(args, 1, kDefaultWait));
      if (got) ++m_requestsExpected[code];
      Log((got ? L"got request " : L"no request ") + Widen(args[0]));
    } else if (name == "close") {
      HWND gallery = GalleryWindow();
      if (gallery != nullptr) ::PostMessageW(gallery, WM_CLOSE, 0, 0);
      Log(gallery != nullptr ? L"closed" : L"error no gallery window");
    } else if (name == "end") {
      EndStartedPrograms();
    } else if (name == "detach") {
      m_detach = true;
    } else if (name == "set-profile" || name == "set-profile-int") {
      std::wstring key = std::wstring(kProfileRoot) + L"\\" + Widen(args.at(0));
      HKEY handle;
      if (::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &handle, nullptr) == ERROR_SUCCESS) {
        std::wstring entry = Widen(args.at(1));
        if (name == "set-profile") {
          std::wstring value = Widen(args.at(2));
          ::RegSetValueExW(handle, entry.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        } else {
          DWORD value = static_cast<DWORD>(SignedNumber(args.at(2)));
          ::RegSetValueExW(handle, entry.c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&value), sizeof(value));
        }
        ::RegCloseKey(handle);
      }
    } else if (name == "get-profile") {
      std::wstring key = std::wstring(kProfileRoot) + L"\\" + Widen(args.at(0));
      std::wstring entry = Widen(args.at(1));
      wchar_t text[1024] = {};
      DWORD size = sizeof(text) - sizeof(wchar_t);
      DWORD type = 0;
      LONG status = ::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), entry.c_str(), RRF_RT_ANY, &type,
                                   text, &size);
      if (status != ERROR_SUCCESS) {
        Log(L"profile " + entry + L" absent");
      } else if (type == REG_DWORD) {
        DWORD number = 0;
        memcpy(&number, text, sizeof(number));
        Log(L"profile " + entry + L"=" + std::to_wstring(static_cast<int>(number)));
      } else {
        Log(L"profile " + entry + L"=" + std::wstring(text));
      }
    } else if (name == "clear-profile") {
      ::RegDeleteTreeW(HKEY_CURRENT_USER, kProfileRoot);
    } else if (name == "signal") {
      FILE* file = _wfopen(FilePath(args.at(0)).c_str(), L"wb");
      if (file != nullptr) fclose(file);
    } else if (name == "wait-file") {
      std::wstring path = FilePath(args.at(0));
      bool exists = WaitUntil(
          [&path] { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; },
          NumberOr(args, 1, 60000));
      if (!exists) Log(L"error no file " + path);
    } else if (name == "sleep") {
      WaitUntil([] { return false; }, NumberOr(args, 0, 0));
    } else if (name == "echo") {
      std::wstring text;
      for (const std::string& argument : args)
        text += (text.empty() ? L"" : L" ") + Widen(argument);
      Log(text);
    } else if (name == "window-text") {
      wchar_t text[1024] = {};
      ::GetWindowTextW(m_window, text, 1024);
      Log(L"window-text " + std::wstring(text));
    } else {
      Log(L"error unknown command " + Widen(name));
    }
  } catch (const std::exception&) {
    // std::stoul and vector::at report a missing or bad argument.
    Log(L"error bad arguments for " + Widen(name));
  }
}

void CHost::OnRequest(WPARAM galleryWindow, LPARAM code) {
  ++m_requestsSeen[code];
  std::wstring line = L"request " + std::to_wstring(code);
  if (code == 9 || code == 10) {
    wchar_t text[MAX_PATH * 4] = {};
    ::GetWindowTextW(m_window, text, MAX_PATH * 4);
    line += L" text=" + std::wstring(text);
  }
  Log(line);
  if ((code == 12 || code == 13) && m_answerUserId) {
    ::PostMessageW(reinterpret_cast<HWND>(galleryWindow), WM_HOST_COMMAND, 5, m_userId);
    Log(L"answered " + std::to_wstring(code) + L" with " + std::to_wstring(m_userId));
  }
}

void CHost::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_window, &paint);
  HGDIOBJ oldFont = ::SelectObject(dc, m_font);
  ::SetBkMode(dc, TRANSPARENT);
  int y = 4;
  for (const std::wstring& line : m_shownLines) {
    ::TextOutW(dc, 6, y, line.c_str(), static_cast<int>(line.size()));
    y += 18;
  }
  ::SelectObject(dc, oldFont);
  ::EndPaint(m_window, &paint);
}

LRESULT CALLBACK CHost::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<CHost*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->m_window == nullptr) {
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  return self->WindowProc(message, wParam, lParam);
}

LRESULT CHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SCRIPT_LINES:
      RunQueuedLines();
      return 0;
    case WM_GALLERY_REQUEST:
      OnRequest(wParam, lParam);
      return 0;
    case WM_COPYDATA: {
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (data == nullptr || data->dwData != gallery::kStateReport || data->lpData == nullptr) {
        return FALSE;
      }
      std::wstring report(static_cast<const wchar_t*>(data->lpData),
                          data->cbData / sizeof(wchar_t));
      size_t start = 0;
      while (start < report.size()) {
        size_t end = report.find_first_of(L"\n", start);
        if (end == std::wstring::npos) end = report.size();
        std::wstring line = report.substr(start, end - start);
        if (!line.empty() && line[0] != L'\0') Log(L"state " + line.substr(0, line.find(L'\0')));
        start = end + 1;
      }
      return TRUE;
    }
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_CLOSE:
      return 0;  // the script decides when the host ends
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(m_window, message, wParam, lParam);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CHost host;
  return host.Run(argc, argv);
}
