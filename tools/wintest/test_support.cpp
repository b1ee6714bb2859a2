/*
 * Thin wrappers turn wide strings into UTF-16 for the base file and text layer, so tests keep
 * working in std::wstring.
 */
#include "tools/wintest/wintest/test_support.h"

#include "shared/base/file.h"
#include "shared/base/text.h"
#include "shared/base/wide_text.h"

namespace wintest {

std::string Utf8(const std::wstring& text) {
  return base::Utf16ToUtf8(base::ToU16(text));
}

std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  // A read failure and an empty file both give an empty string.
  return base::ReadWholeFile(base::ToU16(path), &bytes) ? bytes : std::string();
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::u16string target = base::ToU16(path);
  size_t separator = target.find_last_of(u"\\/");
  // A bare file name has no separator and skips folder creation.
  if (separator != std::u16string::npos) base::CreateFolders(target.substr(0, separator));
  return base::WriteFileAtomically(target, bytes);
}

bool Exists(const std::wstring& path) {
  return base::PathExists(base::ToU16(path));
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!condition()) {
    // The condition is checked at least once, then polled every 20 ms.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

}  // namespace wintest
