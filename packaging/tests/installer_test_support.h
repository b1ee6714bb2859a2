#pragma once
// What the installer tests share: the build's installer and staging folders,
// silent install and uninstall, and reading back what landed on disk.
#include <windows.h>

#include <string>
#include <vector>

#include "tools/wintest/wintest/test_support.h"

namespace packaging_test {

using wintest::Exists;
using wintest::ReadBytes;
using wintest::Utf8;
using wintest::WaitUntil;
using wintest::WriteBytes;

// <build>\installers\<name>: the installers sit beside the bin folder of the tests.
std::wstring InstallerPath(const std::wstring& name);

// <build>\packaging\stage\<program>: the program folder an installer was made from.
std::wstring StageFolder(const std::wstring& program);

// A new, empty folder under the temporary folder (removed first when it exists).
std::wstring FreshFolder(const std::wstring& name);

// Runs `program` with `arguments` as the raw argument text (as ShellExecute
// passes "/S /D=folder": unquoted) and waits for it; false on timeout.
bool RunAndWait(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs,
                DWORD* exitCode);

// Runs an uninstaller with "/S" and waits for the copy of itself that it
// runs from the temporary folder (so that it can remove its own file); true
// when that copy has ended and the uninstaller is gone.
bool UninstallSilently(const std::wstring& uninstaller, DWORD timeoutMs);

// Relative paths of every file and folder below `folder`, sorted; folders end with "\".
std::vector<std::wstring> FilesBelow(const std::wstring& folder);

// ProductVersion of the file's first translation, read as the updater reads it; empty when it
// has none.
std::wstring ProductVersionOf(const std::wstring& path);

// A string value under HKEY_LOCAL_MACHINE; empty when the key or value is missing.
std::wstring MachineRegistryText(const std::wstring& key, const wchar_t* value);
bool MachineRegistryKeyExists(const std::wstring& key);

}  // namespace packaging_test
