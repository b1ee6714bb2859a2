/*
 * Implements the file operations on Windows by calling the wide-character API directly. char16_t
 * and wchar_t are both 16-bit UTF-16 there, so a u16string's buffer is passed as it is, and
 * HostPath returns the path unchanged. An empty path is reported missing without a system call.
 */
#include <windows.h>

#include "file_system.h"

namespace gallery::fs {
namespace {

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

DWORD Attributes(const std::u16string& path) {
  return ::GetFileAttributesW(Wide(path));
}

}  // namespace

bool PathExists(const std::u16string& path) {
  return !path.empty() && Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool FolderExists(const std::u16string& path) {
  DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::u16string& path) {
  DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolderTree(const std::u16string& path) {
  if (path.empty()) return false;
  if (FolderExists(path)) return true;
  size_t slash = path.find_last_of(u"\\/");
  // Recursion stops at a drive or double-backslash root. For C:\a\b, C:\a is made first; for C:\a,
  // the character before the slash is ':' so C: is not tried.
  if (slash != std::u16string::npos && slash > 0 && path[slash - 1] != u':' &&
      path[slash - 1] != u'\\') {
    CreateFolderTree(path.substr(0, slash));
  }
  ::CreateDirectoryW(Wide(path), nullptr);
  return FolderExists(path);
}

bool ListEntries(const std::u16string& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  WIN32_FIND_DATAW data;
  // *.* matches every entry, including names without a dot.
  HANDLE find = ::FindFirstFileW(Wide(folder + u"/*.*"), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    std::u16string name(reinterpret_cast<const char16_t*>(data.cFileName));
    if (name == u"." || name == u"..") continue;
    entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return true;
}

bool CopyFileNoOverwrite(const std::u16string& from, const std::u16string& to) {
  // TRUE is the fail-if-exists flag, so an existing target makes the copy fail.
  return ::CopyFileW(Wide(from), Wide(to), TRUE) != FALSE;
}

bool CreationTime(const std::u16string& path, int64_t& time) {
  // FILE_FLAG_BACKUP_SEMANTICS lets folders be opened as well as files.
  HANDLE file = ::CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME created;
  bool read = ::GetFileTime(file, &created, nullptr, nullptr) != FALSE;
  ::CloseHandle(file);
  if (!read) return false;
  // FILETIME holds the 100-nanosecond tick count in two 32-bit halves, and this joins them into
  // one 64-bit value.
  time = (static_cast<int64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return true;
}

std::u16string HostPath(const std::u16string& path) {
  return path;
}

}  // namespace gallery::fs
