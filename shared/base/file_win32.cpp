// Files on Windows, through the wide-character Win32 file functions.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "shared/base/file.h"
#include "shared/base/file_detail.h"
#include "shared/base/wide_text.h"

namespace base {
namespace {

// Implements the file layer on Windows with the wide Win32 calls, passing UTF-16 paths through
// AsWide unchanged. Handles are kept as intptr_t in CFile, and the invalid-handle value and
// kNoHandle are both -1, so a failed open leaves the file closed. Every failure goes through Fail,
// which records the system's error number and the first line of its message for the thread. Read,
// ReadAt and Write loop over pieces of at most 1 GiB, since a single call takes a 32-bit count.
constexpr size_t kMaxMessageLength = 100;
constexpr int64_t kMaxTransfer = 1 << 30;

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Records the error as this thread's last file error; returns false for the caller to pass on.
bool Fail(DWORD number = ::GetLastError()) {
  wchar_t* message = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, number, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::u16string text;
  if (length > 0 && message) {
    text.assign(reinterpret_cast<const char16_t*>(message), length);
    // Keeps the first line, at most 100 characters; system messages end in a line break, which
    // this also drops.
    text = text.substr(0, std::min(text.find_first_of(u"\r\n"), kMaxMessageLength));
  }
  if (message) ::LocalFree(message);
  detail::SetLastFileError(number, text);
  return false;
}

DWORD Attributes(const std::u16string& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(AsWide(path));
}

// Symbolic links and junctions lead elsewhere; other reparse points (cloud placeholders,
// deduplicated files) are the user's own files and folders.
bool IsLinkEntry(const WIN32_FIND_DATAW& data) {
  // When the reparse-point attribute is set, dwReserved0 of the find data holds the reparse tag;
  // only symbolic-link and mount-point (junction) tags count.
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
          data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

int64_t TicksOf(const FILETIME& time) {
  // FILETIME already counts 100-ns ticks from 1601, so the halves are only joined, with no epoch
  // shift as on POSIX.
  return int64_t((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

namespace detail {
uint32_t ProcessId() { return ::GetCurrentProcessId(); }
}  // namespace detail

CFile::~CFile() { Close(); }

CFile::CFile(CFile&& other) noexcept : m_handle(other.m_handle) { other.m_handle = kNoHandle; }

CFile& CFile::operator=(CFile&& other) noexcept {
  if (this != &other) {
    Close();
    m_handle = other.m_handle;
    other.m_handle = kNoHandle;
  }
  return *this;
}

namespace {

intptr_t Open(const std::u16string& path, DWORD access, DWORD share, DWORD disposition) {
  HANDLE file = ::CreateFileW(AsWide(path), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Fail();
    return -1;
  }
  return reinterpret_cast<intptr_t>(file);
}

}  // namespace

bool CFile::OpenForReading(const std::u16string& path) {
  Close();
  // Sharing read, write and delete lets other programs keep writing, renaming or deleting the file
  // while it is read.
  m_handle = Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  OPEN_EXISTING);
  return IsOpen();
}

bool CFile::OpenForReadingDenyWrite(const std::u16string& path) {
  Close();
  // Without FILE_SHARE_WRITE, the open fails while anyone has the file open for writing, and
  // writers are refused until it is closed.
  m_handle = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  return IsOpen();
}

bool CFile::CreateForWriting(const std::u16string& path) {
  Close();
  // CREATE_ALWAYS truncates an existing file; others may read it while it is written, but not
  // write to it.
  m_handle = Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
  return IsOpen();
}

bool CFile::CreateNew(const std::u16string& path) {
  Close();
  m_handle = Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
  return IsOpen();
}

int64_t CFile::Size() {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(AsHandle(m_handle), &size)) {
    Fail();
    return -1;
  }
  return size.QuadPart;
}

int64_t CFile::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    DWORD got = 0;
    DWORD chunk = DWORD(std::min(count - done, kMaxTransfer));
    if (!::ReadFile(AsHandle(m_handle), static_cast<char*>(buffer) + done, chunk, &got,
                    nullptr)) {
      Fail();
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool CFile::ReadAt(uint64_t offset, void* buffer, size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  while (count > 0) {
    OVERLAPPED at = {};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    DWORD chunk = DWORD(std::min<uint64_t>(count, kMaxTransfer));
    if (!::ReadFile(AsHandle(m_handle), bytes, chunk, &got, &at)) return Fail();
    // Zero bytes means the file ends before the range does; this is reported as an end-of-file
    // error.
    if (got == 0) return Fail(ERROR_HANDLE_EOF);
    bytes += got;
    offset += got;
    count -= got;
  }
  return true;
}

bool CFile::Write(const void* buffer, int64_t count) {
  int64_t allowed = detail::TakeWriteBudget(count);
  int64_t done = 0;
  while (done < allowed) {
    DWORD put = 0;
    DWORD chunk = DWORD(std::min(allowed - done, kMaxTransfer));
    if (!::WriteFile(AsHandle(m_handle), static_cast<const char*>(buffer) + done, chunk, &put,
                     nullptr)) {
      return Fail();
    }
    // A call that succeeds but stores zero bytes would loop forever, so it counts as a write
    // fault.
    if (put == 0) return Fail(ERROR_WRITE_FAULT);
    done += put;
  }
  // A test budget that cut the request ends it as a full disk (112) after the allowed bytes are
  // written.
  return allowed == count || Fail(ERROR_DISK_FULL);
}

bool CFile::Flush() { return ::FlushFileBuffers(AsHandle(m_handle)) || Fail(); }

bool CFile::Close() {
  if (m_handle == kNoHandle) return true;
  BOOL closed = ::CloseHandle(AsHandle(m_handle));
  m_handle = kNoHandle;
  return closed || Fail();
}

bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>* entries) {
  entries->clear();
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(AsWide(folder + u"\\*"), &data);
  if (find == INVALID_HANDLE_VALUE) return Fail();
  do {
    std::u16string name = ToU16(data.cFileName);
    if (name == u"." || name == u"..") continue;
    entries->push_back(
        {name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, IsLinkEntry(data)});
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return true;
}

bool PathExists(const std::u16string& path) {
  return Attributes(path) != INVALID_FILE_ATTRIBUTES || Fail();
}

bool FolderExists(const std::u16string& path) {
  DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::u16string& path) {
  DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsLink(const std::u16string& path) {
  DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  WIN32_FIND_DATAW data;
  // Without a wildcard, FindFirstFileW describes the path's own entry, not what it points at, so
  // it carries the reparse tag.
  HANDLE find = ::FindFirstFileW(AsWide(path), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  return IsLinkEntry(data);
}

bool FileSizeOf(const std::u16string& path, uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Reads the attributes by name, without opening the file; an empty path is reported as not found
  // (2).
  if (path.empty() || !::GetFileAttributesExW(AsWide(path), GetFileExInfoStandard, &data)) {
    return Fail(path.empty() ? ERROR_FILE_NOT_FOUND : ::GetLastError());
  }
  *size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool GetFileTimes(const std::u16string& path, FileTimes* times) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() || !::GetFileAttributesExW(AsWide(path), GetFileExInfoStandard, &data)) {
    return Fail(path.empty() ? ERROR_FILE_NOT_FOUND : ::GetLastError());
  }
  times->created = TicksOf(data.ftCreationTime);
  times->modified = TicksOf(data.ftLastWriteTime);
  return true;
}

bool SetFileTimes(const std::u16string& path, const FileTimes& times) {
  HANDLE file = ::CreateFileW(AsWide(path), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail();
  auto fileTime = [](int64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = DWORD(uint64_t(ticks));
    time.dwHighDateTime = DWORD(uint64_t(ticks) >> 32);
    return time;
  };
  const FILETIME created = fileTime(times.created);
  const FILETIME modified = fileTime(times.modified);
  // A null access time leaves it unchanged; Fail runs before CloseHandle, so the recorded error is
  // SetFileTime's own.
  bool set = ::SetFileTime(file, &created, nullptr, &modified) || Fail();
  ::CloseHandle(file);
  return set;
}

bool CreateFolders(const std::u16string& path) {
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  DWORD attributes = Attributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // A file of that name is not a folder, so the call fails with 183 instead of creating
    // anything.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) || Fail(ERROR_ALREADY_EXISTS);
  }
  size_t slash = path.find_last_of(u"\\/");
  // Stop at a drive root ("C:\") or the start of a UNC or rooted path.
  if (slash != std::u16string::npos && slash > 0 && path[slash - 1] != u':' &&
      path[slash - 1] != u'\\' && path[slash - 1] != u'/') {
    CreateFolders(path.substr(0, slash));
  }
  if (!::CreateDirectoryW(AsWide(path), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return Fail();
  }
  return FolderExists(path);
}

bool RemoveFile(const std::u16string& path) {
  DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail();
  // A link to a folder is removed as a folder entry; its target stays untouched.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && IsLink(path)) {
    // DeleteFileW does not remove a folder entry, so a folder link needs RemoveDirectoryW.
    return ::RemoveDirectoryW(AsWide(path)) || Fail();
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    ::SetFileAttributesW(AsWide(path), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  return ::DeleteFileW(AsWide(path)) || Fail();
}

bool RemoveEmptyFolder(const std::u16string& path) {
  DWORD attributes = Attributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    ::SetFileAttributesW(AsWide(path), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  return ::RemoveDirectoryW(AsWide(path)) || Fail();
}

bool RenamePath(const std::u16string& from, const std::u16string& to) {
  return ::MoveFileExW(AsWide(from), AsWide(to), 0) || Fail();
}

bool RenameReplacing(const std::u16string& from, const std::u16string& to) {
  return ::MoveFileExW(AsWide(from), AsWide(to),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
         Fail();
}

std::u16string ExecutableFolder() {
  std::u16string path(MAX_PATH, u'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, AsWide(path.data()), DWORD(path.size()));
    if (length == 0) return u".\\";
    // When the buffer is too small, the call returns its full size with the path cut, so only a
    // shorter length means complete; otherwise the buffer doubles, starting from MAX_PATH.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(u"\\/") + 1);
}

std::u16string GetEnvironmentText(const char* name) {
  std::u16string wideName(name, name + strlen(name));
  DWORD needed = ::GetEnvironmentVariableW(AsWide(wideName), nullptr, 0);
  if (needed == 0) return {};
  std::u16string value(needed, u'\0');
  DWORD length = ::GetEnvironmentVariableW(AsWide(wideName), AsWide(value.data()), needed);
  // The first call counts the terminating null and the second does not, so a complete read is
  // shorter than needed; a value that grew between the calls gives empty text.
  value.resize(length < needed ? length : 0);
  return value;
}

std::u16string HostPath(const std::u16string& path) { return path; }

}  // namespace base
