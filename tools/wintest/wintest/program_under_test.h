#pragma once
// Drives a program under test from a Windows-side test: starts it from the
// test's own folder, finds its windows, sends messages, ends it.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wintest {

// Folder of the running test executable, with a trailing backslash.
std::wstring ProgramFolder();

// Folder for screenshots: %DX_SCREENSHOTS% when set, else the program folder.
std::wstring ScreenshotFolder();

class CProgramUnderTest {
 public:
  CProgramUnderTest() = default;
  CProgramUnderTest(const CProgramUnderTest&) = delete;
  CProgramUnderTest& operator=(const CProgramUnderTest&) = delete;
  // A program still running when the test ends is terminated.
  ~CProgramUnderTest();

  // Starts `exeName` (a file name beside the test, or a full path) with the
  // given argument text (appended after the quoted program path).
  bool Start(const std::wstring& exeName, const std::wstring& arguments = L"");
  // Takes over a process that another program started, such as one whose window the test
  // found; false when it cannot be opened.
  bool Attach(DWORD processId);

  // Waits for a visible top-level window of this process whose title equals
  // `title` (any title when null) and, when given, whose class equals
  // `className`. Returns null after the timeout.
  HWND WaitForWindow(const wchar_t* title, const wchar_t* className = nullptr,
                     DWORD timeoutMs = 15000) const;

  // True when the process ended within the timeout; its exit code goes to `exitCode`.
  bool WaitForExit(DWORD timeoutMs, DWORD* exitCode = nullptr) const;

  void Terminate();
  DWORD ProcessId() const { return m_processId; }
  HANDLE Process() const { return m_process; }

 private:
  HANDLE m_process = nullptr;
  DWORD m_processId = 0;
};

// Finds a visible top-level window by title and class (either may be null)
// in any process, waiting up to the timeout.
HWND WaitForAnyWindow(const wchar_t* title, const wchar_t* className, DWORD timeoutMs);

// Lets the window's thread process everything sent so far.
void Settle(HWND window, DWORD milliseconds = 200);

// Text of a control in another process (WM_GETTEXT is carried across
// processes; a status bar answers with its first part).
std::wstring WindowText(HWND window);

// Text of a list view cell in another process: list view messages carry
// pointers, so the item is built in the owner's memory.
std::wstring ListViewText(HWND list, int row, int column);

// Ticks or clears a list view row's check box in another process.
bool ListViewSetCheck(HWND list, int row, bool checked);

// Saves the screen area of `window` (the whole screen when null) as a PNG.
bool SaveScreenshot(HWND window, const std::wstring& pngPath);

// The screen area of a window read back as pixels, for checks of what it painted.
class CWindowPixels {
 public:
  bool Capture(HWND window);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // The colour at a point of the window (CLR_INVALID outside it).
  COLORREF At(int x, int y) const;

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<uint32_t> m_pixels;  // 0x00RRGGBB, rows from the top
};

}  // namespace wintest
