// DraftixHost: plays the host CAD program for Blocara and Update.
//
//   DraftixHost [--script FILE] [--log FILE]   runs a script (without FILE, or with "-",
//                                              from standard input)
//   DraftixHost [anything else]                a start of the host by Update
//
// A start without these options is the host being started again by the updater (after an update,
// or when the user declined one): it appends one line "<executable name>|<its arguments>" to
// host-starts.log beside the program and ends, so a copy of the host anywhere records how it
// was started.
//
// Script commands come one per line and run in order; the program ends after the last one
// and then ends the programs it started (unless "detach" was given). Every request the
// gallery sends is logged as it arrives. Paths starting with "/" are taken as Wine's root
// drive (Z:). The commands:
//
//   start [flag=F] [hwnd=H] [search=S] [class=C] [oper=O] [exe=E]
//                             start Blocara (or E) with the launch markup;
//                             flag and hwnd default to the handshake value
//                             and this program's window
//   start-raw TEXT            start Blocara with TEXT as its whole command line
//   start-update KEY=VALUE... start Update with the host's command line: the values by
//                             their marker names (CurPath, EXEName, UpdateEXEName,
//                             UpdateEXEDownUrl, UpdateInfo, ScreenRate, Htdfr, type, cmdline,
//                             CurVer, UpdateInfoTitle, Fileposition, LatestNewVer), plus
//                             Description=FILE (left in the work folder as the product's
//                             update description), Extra=TEXT (appended to the command line)
//                             and Updater=EXE (default: Update.exe beside the host)
//   wait-window [MS]          wait for the gallery's visible window "Tilevo"
//   wait-exit [MS]            wait for the last started program to end
//   command N [LPARAM]        send WM_HOST_COMMAND N (lParam: this window)
//   post-command N [LPARAM]   the same, posted
//   copydata N TEXT           send copy-data record N with TEXT
//   userid N | userid none    answer requests 12 and 13 with N, or never
//   query                     log the gallery's state report
//   wait-state KEY=VALUE [MS] ask the gallery's state until it holds that line; logs
//                             "reached KEY=VALUE" or "not reached KEY=VALUE"
//   expect-request CODE [MS]  wait for a request with that code
//   close                     post WM_CLOSE to the gallery
//   press ID                  press the gallery's button ID, as a click does
//   double-click-item N [label]
//                             double-click thumbnail N of the gallery's grid on its picture
//                             (or its label)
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
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gallery/gallery_messages.h"
#include "shared/base/file.h"
#include "shared/base/gdi_object_win32.h"
#include "shared/base/text.h"
#include "shared/base/wide_text.h"
#include "tools/host/host_script.h"

namespace {

using gallery::WM_GALLERY_REQUEST;
using gallery::WM_HOST_COMMAND;

constexpr wchar_t kWindowClass[] = L"DraftixHostWindow";
constexpr wchar_t kGalleryTitle[] = L"Tilevo";
constexpr wchar_t kProfileRoot[] = L"Software\\Draftix\\Blocara";
constexpr wchar_t kStartLog[] = L"host-starts.log";
constexpr UINT WM_SCRIPT_LINES = WM_APP + 1;
constexpr DWORD kDefaultWait = 15000;
constexpr size_t kShownLogLines = 10;

std::wstring Widen(const std::string& text) {
  return base::ToWide(base::Utf8ToUtf16(text));
}

std::string Narrow(const std::wstring& text) {
  return base::Utf16ToUtf8(base::ToU16(text));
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

std::wstring ProgramPath() {
  wchar_t path[MAX_PATH * 2] = {};
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  return std::wstring(path, length);
}

std::wstring ProgramFolder() {
  std::wstring path = ProgramPath();
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// The arguments as the program received them: the command line after the program's name.
std::wstring ArgumentText() {
  const wchar_t* line = ::GetCommandLineW();
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

// A start by the updater: one line in host-starts.log beside the program.
int RecordStart() {
  std::wstring self = ProgramPath();
  std::wstring name = self.substr(self.find_last_of(L'\\') + 1);
  std::string line = Narrow(name + L"|" + ArgumentText() + L"\r\n");
  std::wstring log = ProgramFolder() + kStartLog;
  // Two starts may meet; the log is opened for appending only, retried while the other holds it.
  for (int attempt = 0; attempt < 50; ++attempt) {
    HANDLE file = ::CreateFileW(log.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      BOOL ok = ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      ::CloseHandle(file);
      return ok && written == line.size() ? 0 : 1;
    }
    ::Sleep(100);
  }
  return 1;
}

// What each command needs: how many arguments at least, and which of them are numbers
// (bit i for argument i).
struct CommandShape {
  const char* name;
  size_t required;
  unsigned numbers;
};
constexpr CommandShape kCommands[] = {
    {"start", 0, 0},
    {"start-raw", 0, 0},
    {"start-update", 0, 0},
    {"wait-window", 0, 1},
    {"wait-exit", 0, 1},
    {"command", 1, 3},
    {"post-command", 1, 3},
    {"copydata", 1, 1},
    {"userid", 1, 0},
    {"query", 0, 0},
    {"wait-state", 1, 2},
    {"expect-request", 1, 3},
    {"close", 0, 0},
    {"press", 1, 1},
    {"double-click-item", 1, 1},
    {"end", 0, 0},
    {"detach", 0, 0},
    {"set-profile", 3, 0},
    {"set-profile-int", 3, 4},
    {"get-profile", 2, 0},
    {"clear-profile", 0, 0},
    {"signal", 1, 0},
    {"wait-file", 1, 2},
    {"sleep", 0, 1},
    {"echo", 0, 0},
    {"window-text", 0, 0},
};

enum class Shape { kFits, kUnknown, kBadArguments };

Shape CheckShape(const host::ScriptCommand& command) {
  for (const CommandShape& shape : kCommands) {
    if (command.name != shape.name) continue;
    if (command.arguments.size() < shape.required) return Shape::kBadArguments;
    for (size_t i = 0; i < command.arguments.size() && i < 32; ++i) {
      long long ignored = 0;
      if ((shape.numbers >> i & 1) && !host::ParseNumber(command.arguments[i], &ignored)) {
        return Shape::kBadArguments;
      }
    }
    if (command.name == "userid" && command.arguments[0] != "none") {
      long long ignored = 0;
      if (!host::ParseNumber(command.arguments[0], &ignored)) return Shape::kBadArguments;
    }
    return Shape::kFits;
  }
  return Shape::kUnknown;
}

// Argument `index` as a number (CheckShape has vetted it), or `fallback` when it is absent.
long long NumberOr(const std::vector<std::string>& arguments, size_t index, long long fallback) {
  long long value = fallback;
  if (index < arguments.size()) host::ParseNumber(arguments[index], &value);
  return value;
}

DWORD MillisecondsOr(const std::vector<std::string>& arguments, size_t index, DWORD fallback) {
  return static_cast<DWORD>(
      std::clamp<long long>(NumberOr(arguments, index, fallback), 0, 0x7FFFFFFF));
}

class CHost {
 public:
  int Run(const std::wstring& scriptPath, const std::wstring& logPath);

 private:
  static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  void OnRequest(WPARAM galleryWindow, LPARAM code);
  void OnPaint();

  void ReadScript(FILE* input);
  void RunQueuedLines();
  void Execute(const host::ScriptCommand& command);
  void StartGallery(const std::vector<std::string>& arguments);
  void StartUpdater(const std::vector<std::string>& arguments);
  void SendHostCommand(const host::ScriptCommand& command);
  void Press(int id);
  void DoubleClickItem(int index, bool onLabel);
  void SendCopyData(const std::vector<std::string>& arguments);
  void SetProfile(const host::ScriptCommand& command);
  void LogProfile(const std::vector<std::string>& arguments);
  // Asks for the gallery's state report: its lines "key=value" go to `lines`, or to the log
  // as "state key=value" when it is null. False without an answer.
  bool QueryState(std::vector<std::wstring>* lines);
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
  base::CFont m_font;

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
  // Where a state report goes instead of the log while QueryState asks for one.
  std::vector<std::wstring>* m_stateLines = nullptr;
};

int CHost::Run(const std::wstring& scriptPath, const std::wstring& logPath) {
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
  m_font.Reset(::CreateFontW(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, L"微软雅黑"));
  ::ShowWindow(m_window, SW_SHOWNOACTIVATE);
  Log(L"host window=" + OwnHandleText());

  FILE* input = stdin;
  if (scriptPath != L"-") {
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
  switch (CheckShape(command)) {
    case Shape::kUnknown:
      Log(L"error unknown command " + Widen(name));
      return;
    case Shape::kBadArguments:
      Log(L"error bad arguments for " + Widen(name));
      return;
    case Shape::kFits:
      break;
  }
  if (name == "start") {
    StartGallery(args);
  } else if (name == "start-raw") {
    StartProgram(ProgramFolder() + L"Blocara.exe", args.empty() ? L"" : Widen(args[0]));
  } else if (name == "start-update") {
    StartUpdater(args);
  } else if (name == "wait-window") {
    bool found = WaitUntil(
        [this] {
          HWND gallery = GalleryWindow();
          return gallery != nullptr && ::IsWindowVisible(gallery);
        },
        MillisecondsOr(args, 0, kDefaultWait));
    Log(found ? L"window found" : L"window missing");
  } else if (name == "wait-exit") {
    if (m_started.empty()) {
      Log(L"error nothing started");
      return;
    }
    HANDLE process = m_started.back().hProcess;
    bool ended = WaitUntil([process] { return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0; },
                           MillisecondsOr(args, 0, kDefaultWait));
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    Log(ended ? L"exited code=" + std::to_wstring(code) : L"running");
  } else if (name == "command" || name == "post-command") {
    SendHostCommand(command);
  } else if (name == "copydata") {
    SendCopyData(args);
  } else if (name == "userid") {
    m_answerUserId = args[0] != "none";
    if (m_answerUserId) m_userId = static_cast<int>(NumberOr(args, 0, 0));
  } else if (name == "query") {
    if (!QueryState(nullptr)) Log(L"error no state");
  } else if (name == "wait-state") {
    const std::wstring wanted = Widen(args[0]);
    bool reached = WaitUntil(
        [this, &wanted] {
          std::vector<std::wstring> lines;
          return QueryState(&lines) && std::find(lines.begin(), lines.end(), wanted) != lines.end();
        },
        MillisecondsOr(args, 1, kDefaultWait));
    Log((reached ? L"reached " : L"not reached ") + wanted);
  } else if (name == "expect-request") {
    LPARAM code = static_cast<LPARAM>(NumberOr(args, 0, 0));
    bool got = WaitUntil([this, code] { return m_requestsSeen[code] > m_requestsExpected[code]; },
                         MillisecondsOr(args, 1, kDefaultWait));
    if (got) ++m_requestsExpected[code];
    Log((got ? L"got request " : L"no request ") + Widen(args[0]));
  } else if (name == "press") {
    Press(int(NumberOr(command.arguments, 0, 0)));
  } else if (name == "double-click-item") {
    DoubleClickItem(int(NumberOr(command.arguments, 0, 0)),
                    command.arguments.size() > 1 && command.arguments[1] == "label");
  } else if (name == "close") {
    HWND gallery = GalleryWindow();
    if (gallery != nullptr) ::PostMessageW(gallery, WM_CLOSE, 0, 0);
    Log(gallery != nullptr ? L"closed" : L"error no gallery window");
  } else if (name == "end") {
    EndStartedPrograms();
  } else if (name == "detach") {
    m_detach = true;
  } else if (name == "set-profile" || name == "set-profile-int") {
    SetProfile(command);
  } else if (name == "get-profile") {
    LogProfile(args);
  } else if (name == "clear-profile") {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kProfileRoot);
  } else if (name == "signal") {
    FILE* file = _wfopen(FilePath(args[0]).c_str(), L"wb");
    if (file != nullptr) fclose(file);
  } else if (name == "wait-file") {
    std::wstring path = FilePath(args[0]);
    bool exists =
        WaitUntil([&path] { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; },
                  MillisecondsOr(args, 1, 60000));
    if (!exists) Log(L"error no file " + path);
  } else if (name == "sleep") {
    WaitUntil([] { return false; }, MillisecondsOr(args, 0, 0));
  } else if (name == "echo") {
    std::wstring text;
    for (const std::string& argument : args) text += (text.empty() ? L"" : L" ") + Widen(argument);
    Log(text);
  } else if (name == "window-text") {
    wchar_t text[1024] = {};
    ::GetWindowTextW(m_window, text, 1024);
    Log(L"window-text " + std::wstring(text));
  }
}

bool CHost::QueryState(std::vector<std::wstring>* lines) {
  HWND gallery = GalleryWindow();
  DWORD_PTR result = 0;
  m_stateLines = lines;
  bool answered =
      gallery != nullptr &&
      ::SendMessageTimeoutW(gallery, gallery::WM_GALLERY_STATE_QUERY,
                            reinterpret_cast<WPARAM>(m_window), 0, SMTO_NORMAL, 5000, &result) != 0;
  m_stateLines = nullptr;
  return answered;
}

void CHost::StartGallery(const std::vector<std::string>& arguments) {
  std::wstring exe = ProgramFolder() + L"Blocara.exe";
  std::u16string flag = u"VOZAZEV20190707";
  std::u16string handle = base::ToU16(OwnHandleText());
  std::vector<std::pair<std::u16string, std::u16string>> optional;
  for (const std::string& argument : arguments) {
    std::string key, value;
    if (!host::SplitKeyValue(argument, key, value)) continue;
    if (key == "exe") {
      exe = FilePath(value);
    } else if (key == "flag") {
      flag = base::Utf8ToUtf16(value);
    } else if (key == "hwnd") {
      handle = base::Utf8ToUtf16(value);
    } else {
      optional.emplace_back(base::Utf8ToUtf16(key), base::Utf8ToUtf16(value));
    }
  }
  std::vector<std::pair<std::u16string, std::u16string>> attributes = {{u"flag", flag},
                                                                       {u"hwnd", handle}};
  attributes.insert(attributes.end(), optional.begin(), optional.end());
  StartProgram(exe, base::ToWide(host::BuildLaunchMarkup(attributes)));
}

void CHost::StartUpdater(const std::vector<std::string>& arguments) {
  host::UpdateLaunch launch;
  std::string bad;
  if (!host::BuildUpdateLaunch(arguments, &launch, &bad)) {
    Log(L"error bad argument for start-update: " + Widen(bad));
    return;
  }
  if (!launch.description.empty()) {
    // The host leaves the product's update description in the work folder before it starts
    // the updater.
    std::wstring source = FilePath(base::Utf16ToUtf8(launch.description));
    if (!::CopyFileW(source.c_str(), base::AsWide(launch.descriptionTarget), FALSE)) {
      Log(L"error cannot copy the description to " + base::ToWide(launch.descriptionTarget));
      return;
    }
  }
  std::wstring updater = launch.updater.empty() ? ProgramFolder() + L"Update.exe"
                                                : FilePath(base::Utf16ToUtf8(launch.updater));
  StartProgram(updater, base::ToWide(launch.commandLine));
}

void CHost::SendHostCommand(const host::ScriptCommand& command) {
  const std::vector<std::string>& args = command.arguments;
  WPARAM code = static_cast<WPARAM>(NumberOr(args, 0, 0));
  LPARAM argument = args.size() > 1 ? static_cast<LPARAM>(NumberOr(args, 1, 0))
                                    : reinterpret_cast<LPARAM>(m_window);
  HWND gallery = GalleryWindow();
  if (gallery == nullptr) {
    Log(L"error no gallery window");
  } else if (command.name == "command") {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(gallery, WM_HOST_COMMAND, code, argument, SMTO_NORMAL, 5000, &result);
    Log(L"sent command " + Widen(args[0]));
  } else {
    ::PostMessageW(gallery, WM_HOST_COMMAND, code, argument);
    Log(L"posted command " + Widen(args[0]));
  }
}

void CHost::Press(int id) {
  HWND gallery = GalleryWindow();
  HWND button = gallery != nullptr ? ::GetDlgItem(gallery, id) : nullptr;
  if (button == nullptr) {
    Log(L"error no button " + std::to_wstring(id));
    return;
  }
  ::PostMessageW(gallery, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  Log(L"pressed " + std::to_wstring(id));
}

void CHost::DoubleClickItem(int index, bool onLabel) {
  constexpr int kGridId = 2213;
  HWND gallery = GalleryWindow();
  HWND grid = gallery != nullptr ? ::GetDlgItem(gallery, kGridId) : nullptr;
  if (grid == nullptr) {
    Log(L"error no grid");
    return;
  }
  // List view messages carry pointers: the item's rectangle is asked in the gallery's memory.
  DWORD owner = 0;
  ::GetWindowThreadProcessId(grid, &owner);
  HANDLE process =
      ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, owner);
  void* remote = process ? ::VirtualAllocEx(process, nullptr, sizeof(RECT),
                                            MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                         : nullptr;
  RECT area{onLabel ? LVIR_LABEL : LVIR_ICON, 0, 0, 0};
  const bool found =
      remote != nullptr && ::WriteProcessMemory(process, remote, &area, sizeof area, nullptr) &&
      ::SendMessageW(grid, LVM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(remote)) &&
      ::ReadProcessMemory(process, remote, &area, sizeof area, nullptr);
  if (remote != nullptr) ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  if (process != nullptr) ::CloseHandle(process);
  if (!found) {
    Log(L"error no item " + std::to_wstring(index));
    return;
  }
  ::PostMessageW(grid, WM_LBUTTONDBLCLK, MK_LBUTTON,
                 MAKELPARAM((area.left + area.right) / 2, (area.top + area.bottom) / 2));
  Log(L"double-clicked item " + std::to_wstring(index));
}

void CHost::SendCopyData(const std::vector<std::string>& arguments) {
  HWND gallery = GalleryWindow();
  std::wstring text = arguments.size() > 1 ? Widen(arguments[1]) : std::wstring();
  if (gallery == nullptr) {
    Log(L"error no gallery window");
    return;
  }
  COPYDATASTRUCT data = {static_cast<ULONG_PTR>(NumberOr(arguments, 0, 0)),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), text.data()};
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(gallery, WM_COPYDATA, reinterpret_cast<WPARAM>(m_window),
                        reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 5000, &result);
  Log(L"sent copydata " + Widen(arguments[0]) + L" result=" + std::to_wstring(result));
}

void CHost::SetProfile(const host::ScriptCommand& command) {
  const std::vector<std::string>& args = command.arguments;
  std::wstring key = std::wstring(kProfileRoot) + L"\\" + Widen(args[0]);
  HKEY handle;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS) {
    return;
  }
  std::wstring entry = Widen(args[1]);
  if (command.name == "set-profile") {
    std::wstring value = Widen(args[2]);
    ::RegSetValueExW(handle, entry.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  } else {
    DWORD value = static_cast<DWORD>(NumberOr(args, 2, 0));
    ::RegSetValueExW(handle, entry.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof(value));
  }
  ::RegCloseKey(handle);
}

void CHost::LogProfile(const std::vector<std::string>& arguments) {
  std::wstring key = std::wstring(kProfileRoot) + L"\\" + Widen(arguments[0]);
  std::wstring entry = Widen(arguments[1]);
  wchar_t text[1024] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  DWORD type = 0;
  LONG status =
      ::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), entry.c_str(), RRF_RT_ANY, &type, text, &size);
  if (status != ERROR_SUCCESS) {
    Log(L"profile " + entry + L" absent");
  } else if (type == REG_DWORD) {
    DWORD number = 0;
    memcpy(&number, text, sizeof(number));
    Log(L"profile " + entry + L"=" + std::to_wstring(static_cast<int>(number)));
  } else {
    Log(L"profile " + entry + L"=" + std::wstring(text));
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
  {
    base::CSelection font(dc, m_font.Get());
    ::SetBkMode(dc, TRANSPARENT);
    int y = 4;
    for (const std::wstring& line : m_shownLines) {
      ::TextOutW(dc, 6, y, line.c_str(), static_cast<int>(line.size()));
      y += 18;
    }
  }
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
        line = line.substr(0, line.find(L'\0'));
        if (m_stateLines != nullptr) {
          m_stateLines->push_back(line);
        } else if (!line.empty()) {
          Log(L"state " + line);
        }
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
  // Any of the host's own options means a scripted run; the script is standard input unless
  // --script names a file.
  std::wstring scriptPath;
  std::wstring logPath;
  bool scripted = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::wstring option = argv[i];
    std::wstring value = argv[i + 1];
    if (option == L"--script") scriptPath = value == L"-" ? value : FilePath(Narrow(value));
    if (option == L"--log") logPath = FilePath(Narrow(value));
    scripted = scripted || option == L"--script" || option == L"--log";
  }
  if (!scripted) return RecordStart();
  CHost host;
  return host.Run(scriptPath.empty() ? L"-" : scriptPath, logPath);
}
