/*
 * Each CProgramUnderTest tracks at most one process, by handle and id, because Start and Attach
 * both call Terminate first and Terminate clears both fields. Window lookups poll EnumWindows
 * every 50 ms with a WindowQuery filter, limited to the tracked process id or, for
 * WaitForAnyWindow, to any process. List view messages that carry pointers go through
 * CRemoteBlock, memory allocated in the window owner's process that is written before the send and
 * read back after it. Each cross-process send uses a 5 s SMTO_ABORTIFHUNG timeout, so a hung
 * target cannot stall the test.
 */
#include "tools/wintest/wintest/program_under_test.h"

#include <commctrl.h>

#include <vector>

namespace wintest {

std::wstring ProgramFolder() {
  std::vector<wchar_t> path(MAX_PATH * 4);
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::wstring folder(path.data(), length);
  // Keeps the last separator, so "C:\t\a.exe" gives "C:\t\" and callers append a file name
  // directly.
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring ScreenshotFolder() {
  wchar_t value[MAX_PATH * 2];
  DWORD length = GetEnvironmentVariableW(L"DX_SCREENSHOTS", value, MAX_PATH * 2);
  // GetEnvironmentVariableW returns 0 when the variable is unset and the required size when the
  // value does not fit, so both cases fall back to ProgramFolder.
  if (length == 0 || length >= MAX_PATH * 2) return ProgramFolder();
  std::wstring folder(value, length);
  // Creates only the last folder level, and a failure such as an existing folder is ignored.
  CreateDirectoryW(folder.c_str(), nullptr);
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

CProgramUnderTest::~CProgramUnderTest() {
  Terminate();
}

bool CProgramUnderTest::Start(const std::wstring& exeName, const std::wstring& arguments) {
  Terminate();
  // A name containing a separator or drive colon is taken as a path; otherwise "Drawfind.exe"
  // becomes ProgramFolder() + "Drawfind.exe".
  bool isPath = exeName.find_first_of(L"\\/:") != std::wstring::npos;
  std::wstring exePath = isPath ? exeName : ProgramFolder() + exeName;
  std::wstring commandLine = L"\"" + exePath + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  std::wstring folder = exePath.substr(0, exePath.find_last_of(L"\\/") + 1);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // CreateProcessW requires a writable command-line buffer, hence data() on a local string. The
  // working directory is the program's own folder.
  if (!CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &info)) {
    return false;
  }
  // Only the process handle is kept, for waiting and terminating, so the thread handle is closed
  // here.
  CloseHandle(info.hThread);
  m_process = info.hProcess;
  m_processId = info.dwProcessId;
  return true;
}

bool CProgramUnderTest::Attach(DWORD processId) {
  Terminate();
  // Requests just the rights that later waits, termination and exit-code queries use.
  m_process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION,
                          FALSE, processId);
  if (!m_process) return false;
  m_processId = processId;
  return true;
}

namespace {

// Passed to MatchWindow through the LPARAM; found stays null until a window passes every filter.
struct WindowQuery {
  DWORD processId;  // 0 = any process
  const wchar_t* title;
  const wchar_t* className;
  HWND found;
};

// Returning TRUE continues the enumeration, and FALSE stops EnumWindows at the first match.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* query = reinterpret_cast<WindowQuery*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (query->processId && owner != query->processId) return TRUE;
  wchar_t text[512];
  if (query->title) {
    GetWindowTextW(window, text, 512);
    if (wcscmp(text, query->title) != 0) return TRUE;
  }
  if (query->className) {
    GetClassNameW(window, text, 512);
    if (wcscmp(text, query->className) != 0) return TRUE;
  }
  query->found = window;
  return FALSE;
}

HWND WaitForWindowOf(DWORD processId, const wchar_t* title, const wchar_t* className,
                     DWORD timeoutMs) {
  DWORD started = GetTickCount();
  for (;;) {
    WindowQuery query{processId, title, className, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
    if (query.found) return query.found;
    // Unsigned subtraction keeps the elapsed time correct across GetTickCount wraparound. Even
    // with a zero timeout, one full enumeration runs.
    if (GetTickCount() - started >= timeoutMs) return nullptr;
    Sleep(50);
  }
}

}  // namespace

HWND CProgramUnderTest::WaitForWindow(const wchar_t* title, const wchar_t* className,
                                      DWORD timeoutMs) const {
  // Without a process m_processId is 0, which MatchWindow treats as any process, so null is
  // returned instead.
  if (!m_process) return nullptr;
  return WaitForWindowOf(m_processId, title, className, timeoutMs);
}

HWND WaitForAnyWindow(const wchar_t* title, const wchar_t* className, DWORD timeoutMs) {
  return WaitForWindowOf(0, title, className, timeoutMs);
}

bool CProgramUnderTest::WaitForExit(DWORD timeoutMs, DWORD* exitCode) const {
  // No process counts as already ended; exitCode is left unchanged.
  if (!m_process) return true;
  if (WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0) return false;
  if (exitCode) GetExitCodeProcess(m_process, exitCode);
  return true;
}

void CProgramUnderTest::Terminate() {
  if (!m_process) return;
  // Only a still-running process is killed, with exit code 1. It is then awaited for up to 5 s
  // before its handle is closed.
  if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
    TerminateProcess(m_process, 1);
    WaitForSingleObject(m_process, 5000);
  }
  CloseHandle(m_process);
  m_process = nullptr;
  m_processId = 0;
}

void Settle(HWND window, DWORD milliseconds) {
  DWORD_PTR result = 0;
  // Returns once the window's thread has handled WM_NULL, or after 5 s, or at once when that
  // thread is hung. The sleep then leaves time for painting.
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
  Sleep(milliseconds);
}

std::wstring WindowText(HWND window) {
  wchar_t text[2048] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      5000, &copied);
  // copied is the character count WM_GETTEXT returned; a failed or timed-out send leaves it 0,
  // giving an empty string.
  return std::wstring(text, copied);
}

namespace {

// A block of memory in the process that owns `window`, for messages that carry pointers.
class CRemoteBlock {
 public:
  // If OpenProcess or VirtualAllocEx fails, m_address stays null and every Write and Read returns
  // false.
  CRemoteBlock(HWND window, SIZE_T size) : m_size(size) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    m_process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, owner);
    if (m_process) {
      m_address = static_cast<unsigned char*>(
          VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
  }
  ~CRemoteBlock() {
    if (m_address) VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
    if (m_process) CloseHandle(m_process);
  }
  CRemoteBlock(const CRemoteBlock&) = delete;
  CRemoteBlock& operator=(const CRemoteBlock&) = delete;

  unsigned char* Address() const { return m_address; }
  bool Write(SIZE_T offset, const void* data, SIZE_T size) const {
    // The offset + size check keeps the copy inside the allocated block.
    return m_address && offset + size <= m_size &&
           WriteProcessMemory(m_process, m_address + offset, data, size, nullptr);
  }
  bool Read(SIZE_T offset, void* data, SIZE_T size) const {
    return m_address && offset + size <= m_size &&
           ReadProcessMemory(m_process, m_address + offset, data, size, nullptr);
  }

 private:
  HANDLE m_process = nullptr;
  unsigned char* m_address = nullptr;
  SIZE_T m_size;
};

}  // namespace

std::wstring ListViewText(HWND list, int row, int column) {
  constexpr int kChars = 1024;
  // Layout: the LVITEMW sits at offset 0 and 1024 wide characters follow it. pszText points into
  // the remote block, so the list writes the text into its owner's memory.
  CRemoteBlock block(list, sizeof(LVITEMW) + kChars * sizeof(wchar_t));
  LVITEMW item{};
  item.iSubItem = column;
  item.cchTextMax = kChars;
  item.pszText = reinterpret_cast<wchar_t*>(block.Address() + sizeof(LVITEMW));
  // The extra element stays zero, so the read-back text is terminated even when all 1024
  // characters are filled.
  std::vector<wchar_t> text(kChars + 1, 0);
  DWORD_PTR length = 0;
  // A failed write, send or read gives an empty string, the same result as an empty cell.
  if (!block.Write(0, &item, sizeof item) ||
      !SendMessageTimeoutW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(block.Address()),
                           SMTO_ABORTIFHUNG, 5000, &length) ||
      !block.Read(sizeof(LVITEMW), text.data(), kChars * sizeof(wchar_t))) {
    return L"";
  }
  return text.data();
}

bool ListViewSetCheck(HWND list, int row, bool checked) {
  CRemoteBlock block(list, sizeof(LVITEMW));
  LVITEMW item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  // INDEXTOSTATEIMAGEMASK puts the state image index into bits 12 to 15. With list view check
  // boxes, index 2 shows ticked and index 1 cleared.
  item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  DWORD_PTR result = 0;
  return block.Write(0, &item, sizeof item) &&
         SendMessageTimeoutW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(block.Address()),
                             SMTO_ABORTIFHUNG, 5000, &result);
}

}  // namespace wintest
