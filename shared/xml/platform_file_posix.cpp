// Files on POSIX systems. Paths arrive written the Windows way: they are
// turned into UTF-8 and backslashes into slashes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "xml/platform_file.h"
#include "xml/utf8.h"

namespace xml_detail {

namespace {

constexpr size_t kMaxMessageLength = 100;
// Each read or write call asks for at most 2^30 bytes, so a 3 GiB transfer takes three calls.
constexpr int64_t kMaxTransfer = 1 << 30;

// Converts to UTF-8 first and then swaps backslash bytes. No byte inside a multi-byte UTF-8
// sequence equals a backslash, so no character is split.
std::string NativePath(const std::u16string& path) {
  std::string native = Utf16ToUtf8(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

}  // namespace

CPlatformFile::~CPlatformFile() {
  if (handle_ >= 0) ::close(int(handle_));
}

bool CPlatformFile::OpenForReading(const std::u16string& path) {
  handle_ = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  return handle_ >= 0;
}

bool CPlatformFile::OpenForWriting(const std::u16string& path) {
  handle_ = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return handle_ >= 0;
}

int64_t CPlatformFile::Size() {
  struct stat status;
  if (::fstat(int(handle_), &status) != 0) return -1;
  // Refuses anything but a regular file and sets errno, so LastError reports it as a directory.
  if (!S_ISREG(status.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  return int64_t(status.st_size);
}

int64_t CPlatformFile::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  // Clears errno, so a short count caused by end of file leaves no stale error for LastError.
  errno = 0;
  while (done < count) {
    ssize_t got = ::read(int(handle_), static_cast<char*>(buffer) + done,
                         size_t(std::min(count - done, kMaxTransfer)));
    // Retries an interrupted call. Any other failure, or end of file, stops the loop and returns
    // the bytes done so far.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  return done;
}

int64_t CPlatformFile::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  errno = 0;
  while (done < count) {
    ssize_t put = ::write(int(handle_), static_cast<const char*>(buffer) + done,
                          size_t(std::min(count - done, kMaxTransfer)));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += put;
  }
  return done;
}

bool CPlatformFile::Close() {
  // Closing twice succeeds. The handle is reset even when close fails, so the destructor never
  // closes it again.
  if (handle_ < 0) return true;
  int result = ::close(int(handle_));
  handle_ = -1;
  return result == 0;
}

SystemError CPlatformFile::LastError() {
  SystemError error;
  error.number = errno;
  char buffer[256];
  const char* message = strerror_r(errno, buffer, sizeof(buffer));
  std::string text(message ? message : "");
  // Keeps the text before the first line break, cut to 100 bytes. A 150-byte message on one line
  // keeps its first 100.
  text = text.substr(0, std::min(text.find_first_of("\r\n"), kMaxMessageLength));
  error.message = Utf8ToUtf16(text);
  return error;
}

}  // namespace xml_detail
