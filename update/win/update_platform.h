#pragma once
// The Win32 operations the updater needs beyond its window: the installer held
// while it is checked and started, its version resource, the process list, the
// error file, shell execution and the configuration environment.
#include <windows.h>

#include <string>

#include "update/core/update_config.h"

namespace update {

// A file held open for reading while nobody may write, replace or delete it,
// so that the installer that was checked is the one that runs.
class CLockedFile {
 public:
  CLockedFile() = default;
  ~CLockedFile() { Close(); }
  CLockedFile(const CLockedFile&) = delete;
  CLockedFile& operator=(const CLockedFile&) = delete;

  bool Open(const std::wstring& path);
  void Close();
  int64_t Size() const;  // -1 on failure
  // Up to `count` bytes from the current position; 0 at the end, -1 on failure.
  int64_t Read(void* buffer, int64_t count);

 private:
  HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// ProductVersion of the file's first translation; false when the file has no
// version resource or no translation entry.
bool ReadProductVersion(const std::wstring& path, std::wstring* version);

// True while a process runs whose executable file name is exactly `name`.
bool IsProcessRunning(const std::wstring& name);

// One entry of the error file the host reads on its next start.
void WriteErrorEntry(const std::wstring& errorFile, const wchar_t* section,
                     const std::wstring& key);

// System message text for an error number, looked up in `module` first
// (null: the system), as an error file key (ErrorKey).
std::wstring ErrorText(DWORD error, HMODULE module = nullptr);

// A text made fit to be a key of the error file: one line without "=", at most
// 255 characters.
std::wstring ErrorKey(std::wstring text);

// ShellExecute "open", shown normally; false when it could not be started.
bool OpenWithShell(const std::wstring& file, const std::wstring& parameters = std::wstring());

// The configuration for one product, from the process environment.
UpdateConfig LoadConfigFromEnvironment(const std::u16string& productKey);

}  // namespace update
