// CApp: the application object. A program derives one class from it, makes
// one object of it and starts it from wWinMain:
//
//   CTesselApp theApp;
//   int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
//     return theApp.Start(instance, commandLine);
//   }
//
// Start calls InitInstance; when that returns true the framework runs the
// message loop until WM_QUIT, otherwise the process ends at once (the dialog
// programs run their main dialog modally inside InitInstance and return
// false).
//
// Profile values: after SetRegistryKey(L"Company") the profile functions read
// and write HKEY_CURRENT_USER\Software\Company\<executable base name>\<section>.
// Strings are REG_SZ, integers REG_DWORD (read back as signed). Before
// SetRegistryKey they only return their defaults and writes fail.
#pragma once

#include <windows.h>

#include <string>

namespace framework {

class CWnd;

class CApp {
 public:
  CApp();
  virtual ~CApp();
  CApp(const CApp&) = delete;
  CApp& operator=(const CApp&) = delete;

  // The one application object of the process (null before it exists).
  static CApp* Current();

  int Start(HINSTANCE instance, const wchar_t* commandLine);

  HINSTANCE Instance() const { return m_instance; }
  // The command line after the program name, as the system gives it.
  const std::wstring& CommandLine() const { return m_commandLine; }
  // Executable base name (without folder and extension), e.g. "Blocara".
  const std::wstring& AppName() const { return m_appName; }

  CWnd* MainWindow() const { return m_mainWindow; }
  void SetMainWindow(CWnd* window) { m_mainWindow = window; }

  void SetRegistryKey(const std::wstring& company);
  // HKCU-relative key of a section, e.g. Software\Draftix\Blocara\options.
  std::wstring SectionKeyPath(const std::wstring& section) const;

  std::wstring GetProfileString(const std::wstring& section, const std::wstring& entry,
                                const std::wstring& defaultValue = std::wstring()) const;
  int GetProfileInt(const std::wstring& section, const std::wstring& entry, int defaultValue) const;
  bool WriteProfileString(const std::wstring& section, const std::wstring& entry,
                          const std::wstring& value) const;
  bool WriteProfileInt(const std::wstring& section, const std::wstring& entry, int value) const;

 protected:
  virtual bool InitInstance() { return false; }
  // Exit code after the message loop (only when InitInstance returned true).
  virtual int ExitInstance(int quitCode) { return quitCode; }

 private:
  int RunMessageLoop();

  HINSTANCE m_instance = nullptr;
  std::wstring m_commandLine;
  std::wstring m_appName;
  std::wstring m_registryKey;
  CWnd* m_mainWindow = nullptr;
};

}  // namespace framework
