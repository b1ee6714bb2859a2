/*
 * Starts and ends the program's single application object and stores its settings under
 * HKEY_CURRENT_USER. Start records the instance and command line and takes the program name from
 * the executable, then calls the derived InitInstance. Only when that succeeds does it pump
 * messages until WM_QUIT and hand the quit code to ExitInstance. The profile helpers build their
 * key from the name SetRegistryKey stores and the program name Start fills in, so both calls must
 * come first for values to land under the right key.
 */
#include "shared/framework/app.h"

#include "shared/framework/dialog.h"

namespace framework {
namespace {
// Points to the most recently constructed CApp. A destructor clears it only while it still points
// to that same object.
CApp* g_application = nullptr;

// Cuts the module path after its last backslash or slash and then cuts from the last dot, so a dot
// in a folder name does no harm: C:\Apps\Blocara.exe gives Blocara.
std::wstring ExecutableBaseName() {
  wchar_t path[MAX_PATH] = {};
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}
}  // namespace

CApp::CApp() {
  g_application = this;
}

CApp::~CApp() {
  if (g_application == this) g_application = nullptr;
}

CApp* CApp::Current() {
  return g_application;
}

int CApp::Start(HINSTANCE instance, const wchar_t* commandLine) {
  m_instance = instance;
  m_commandLine = commandLine != nullptr ? commandLine : L"";
  m_appName = ExecutableBaseName();
  // A false InitInstance skips both the message loop and ExitInstance, and Start returns 0.
  if (!InitInstance()) return 0;
  return ExitInstance(RunMessageLoop());
}

// Each message goes to CDialog::RouteMessage first, which gives modeless dialogs keyboard handling
// here too. A GetMessage error ends the loop with -1; WM_QUIT ends it with the code
// PostQuitMessage put in wParam.
int CApp::RunMessageLoop() {
  MSG message;
  BOOL got;
  while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return -1;
    if (CDialog::RouteMessage(&message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

void CApp::SetRegistryKey(const std::wstring& company) {
  m_registryKey = company;
}

std::wstring CApp::SectionKeyPath(const std::wstring& section) const {
  return L"Software\\" + m_registryKey + L"\\" + m_appName + L"\\" + section;
}

std::wstring CApp::GetProfileString(const std::wstring& section, const std::wstring& entry,
                                    const std::wstring& defaultValue) const {
  if (m_registryKey.empty()) return defaultValue;
  HKEY key;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, SectionKeyPath(section).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return defaultValue;
  }
  std::wstring value = defaultValue;
  DWORD type = 0;
  DWORD bytes = 0;
  // The first query asks only for the type and size in bytes. A missing value, or one that is not
  // a string, keeps the default.
  if (::RegQueryValueExW(key, entry.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // One spare character leaves room for a terminating zero even when the stored data has none:
    // 10 bytes give 5 + 1 = 6 characters.
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key, entry.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(buffer.data()), &size) == ERROR_SUCCESS) {
      // The stored text may or may not carry its terminating zero.
      buffer.resize(size / sizeof(wchar_t));
      size_t end = buffer.find(L'\0');
      if (end != std::wstring::npos) buffer.resize(end);
      value = buffer;
    }
  }
  ::RegCloseKey(key);
  return value;
}

int CApp::GetProfileInt(const std::wstring& section, const std::wstring& entry,
                        int defaultValue) const {
  if (m_registryKey.empty()) return defaultValue;
  HKEY key;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, SectionKeyPath(section).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return defaultValue;
  }
  int value = defaultValue;
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof(data);
  // Only a REG_DWORD of exactly four bytes counts. The unsigned data is read as signed, so a
  // stored 0xFFFFFFF9 comes back as -7.
  if (::RegQueryValueExW(key, entry.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data),
                         &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof(data)) {
    value = static_cast<int>(data);
  }
  ::RegCloseKey(key);
  return value;
}

bool CApp::WriteProfileString(const std::wstring& section, const std::wstring& entry,
                              const std::wstring& value) const {
  if (m_registryKey.empty()) return false;
  HKEY key;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, SectionKeyPath(section).c_str(), 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The size counts the terminating zero: 6 characters are stored as (6 + 1) x 2 = 14 bytes.
  LONG status =
      ::RegSetValueExW(key, entry.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool CApp::WriteProfileInt(const std::wstring& section, const std::wstring& entry,
                           int value) const {
  if (m_registryKey.empty()) return false;
  HKEY key;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, SectionKeyPath(section).c_str(), 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  DWORD data = static_cast<DWORD>(value);
  LONG status = ::RegSetValueExW(key, entry.c_str(), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&data), sizeof(data));
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

}  // namespace framework
