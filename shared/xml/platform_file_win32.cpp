// Files on Windows, through the Win32 file functions.
#include <windows.h>

#include <algorithm>

#include "xml/platform_file.h"

namespace xml_detail {

namespace {

// Upper bound, in UTF-16 units, on the message LastError keeps. The text is cut at the first line
// break or at this length, whichever comes first.
constexpr size_t kMaxMessageLength = 100;
// Largest byte count handed to one ReadFile or WriteFile call, whose count parameter is a DWORD.
// Longer transfers loop in chunks: 3·2^30 bytes take three calls.
constexpr int64_t kMaxTransfer = 1 << 30;

HANDLE AsHandle(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

CPlatformFile::~CPlatformFile() {
  // -1 marks "no open handle". A failed open stores INVALID_HANDLE_VALUE, which is -1 as an
  // integer, so a failed open is never closed here.
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

bool CPlatformFile::OpenForReading(const std::u16string& path) {
  HANDLE file =
      CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ, FILE_SHARE_READ,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The handle is stored even when the open fails, which leaves -1 behind for Close and the
  // destructor.
  handle_ = reinterpret_cast<intptr_t>(file);
  return file != INVALID_HANDLE_VALUE;
}

bool CPlatformFile::OpenForWriting(const std::u16string& path) {
  // CREATE_ALWAYS creates the file or truncates an existing one. Share mode 0 keeps every other
  // open out while this handle stays open.
  HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_WRITE, 0,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  handle_ = reinterpret_cast<intptr_t>(file);
  return file != INVALID_HANDLE_VALUE;
}

int64_t CPlatformFile::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(handle_), &size)) return -1;
  return size.QuadPart;
}

int64_t CPlatformFile::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  // Cleared first so that, when the loop stops at end of file rather than on a failed call, a
  // later LastError reports no error instead of a stale code.
  SetLastError(ERROR_SUCCESS);
  while (done < count) {
    DWORD got = 0;
    DWORD chunk = DWORD(std::min(count - done, kMaxTransfer));
    // A zero count means end of file, and without this check the loop would never end. The caller
    // sees a short transfer only as a returned total below count.
    if (!ReadFile(AsHandle(handle_), static_cast<char*>(buffer) + done, chunk, &got, nullptr) ||
        got == 0) {
      break;
    }
    done += got;
  }
  return done;
}

int64_t CPlatformFile::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  SetLastError(ERROR_SUCCESS);
  while (done < count) {
    DWORD put = 0;
    DWORD chunk = DWORD(std::min(count - done, kMaxTransfer));
    if (!WriteFile(AsHandle(handle_), static_cast<const char*>(buffer) + done, chunk, &put,
                   nullptr) ||
        put == 0) {
      break;
    }
    done += put;
  }
  return done;
}

bool CPlatformFile::Close() {
  if (handle_ == -1) return true;
  BOOL closed = CloseHandle(AsHandle(handle_));
  // Reset even when CloseHandle fails, so the destructor never closes the same handle a second
  // time.
  handle_ = -1;
  return closed != FALSE;
}

SystemError CPlatformFile::LastError() {
  SystemError error;
  // Read before any other call can overwrite the thread's last error.
  DWORD number = GetLastError();
  error.number = number;
  wchar_t* message = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, number, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (length > 0 && message) {
    std::u16string text(reinterpret_cast<const char16_t*>(message), length);
    // find_first_of yields npos when there is no line break, so min falls back to the 100-unit
    // cap. A message ending in "\r\n" loses only that ending.
    error.message = text.substr(0, std::min(text.find_first_of(u"\r\n"), kMaxMessageLength));
  }
  if (message) LocalFree(message);
  return error;
}

}  // namespace xml_detail
