// Win32 side of the stored-file layer.
#include <windows.h>

#include "drawfind/storage/stored_file.h"

namespace drawfind {
namespace {

// Relies on wchar_t being 16 bits on Windows, so a char16_t string passes to the W functions
// unchanged.
const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

class CWin32StoredFile : public CStoredFile {
 public:
  explicit CWin32StoredFile(HANDLE handle) : handle_(handle) {}
  ~CWin32StoredFile() override { CloseHandle(handle_); }

  bool Size(uint64_t* size, uint32_t* error) override {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(handle_, &value)) {
      *error = GetLastError();
      return false;
    }
    *size = static_cast<uint64_t>(value.QuadPart);
    return true;
  }

  // One ReadFile call. It may return fewer bytes than asked, and a successful read of 0 bytes
  // means end of file, which is where callers stop.
  bool Read(void* buffer, uint32_t size, uint32_t* done, uint32_t* error) override {
    DWORD got = 0;
    *done = 0;
    if (!ReadFile(handle_, buffer, size, &got, nullptr)) {
      *error = GetLastError();
      return false;
    }
    *done = got;
    return true;
  }

  bool Write(const void* buffer, uint32_t size, uint32_t* error) override {
    DWORD put = 0;
    // A write that succeeds but takes fewer bytes than asked also fails, because the interface
    // promises all bytes or failure.
    if (!WriteFile(handle_, buffer, size, &put, nullptr) || put != size) {
      *error = GetLastError();
      return false;
    }
    return true;
  }

 private:
  HANDLE handle_;
};

std::unique_ptr<CStoredFile> Open(const std::u16string& path, DWORD access, DWORD share,
                                  DWORD disposition, uint32_t* error) {
  HANDLE handle =
      CreateFileW(Wide(path), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return nullptr;
  }
  return std::make_unique<CWin32StoredFile>(handle);
}

}  // namespace

std::unique_ptr<CStoredFile> CStoredFile::OpenForReading(const std::u16string& path,
                                                         uint32_t* error) {
  // FILE_SHARE_READ lets others read the open file but not write or delete it. OPEN_EXISTING fails
  // on a missing file.
  return Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, error);
}

std::unique_ptr<CStoredFile> CStoredFile::CreateForWriting(const std::u16string& path,
                                                           uint32_t* error) {
  // CREATE_ALWAYS creates the file or truncates an existing one. Both share flags let other
  // handles read and write it meanwhile.
  return Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, error);
}

bool StoredFileExists(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path));
  // A folder at the path counts as absent, as on the POSIX side.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveStoredFile(const std::u16string& path) {
  return DeleteFileW(Wide(path)) != 0;
}

bool CopyStoredFile(const std::u16string& source, const std::u16string& target) {
  // FALSE for the fail-if-exists argument lets the copy replace an existing target.
  return CopyFileW(Wide(source), Wide(target), FALSE) != 0;
}

std::u16string ExecutableFolder() {
  wchar_t path[MAX_PATH * 2];
  // A null module handle names the running executable, and the returned length excludes the
  // terminator. Cutting after the last backslash keeps that separator. With none, npos + 1 wraps
  // to 0 and the result is empty.
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  std::u16string text(reinterpret_cast<const char16_t*>(path), length);
  return text.substr(0, text.rfind(u'\\') + 1);
}

CUtcHour CurrentUtcHour() {
  SYSTEMTIME utc;
  // GetSystemTime returns UTC, so the stored hour does not depend on the machine's time zone.
  GetSystemTime(&utc);
  return {utc.wYear, utc.wMonth, utc.wDay, utc.wHour};
}

}  // namespace drawfind
