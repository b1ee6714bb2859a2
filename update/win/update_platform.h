#pragma once
// The Win32 operations the updater needs beyond its window: the installer's
// version resource, the process list, the error file, shell execution and the
// configuration environment.
#include <windows.h>

#include <string>

#include "update/core/update_config.h"

namespace update {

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
