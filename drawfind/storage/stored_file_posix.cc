// POSIX side of the stored-file layer: paths are UTF-8 here, and errno becomes the nearest
// Windows error number.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "drawfind/storage/stored_file.h"
#include "drawfind/volume/ntfs_control.h"
#include "drawfind/volume/utf.h"

namespace drawfind {
namespace {

constexpr uint32_t kErrorWriteFault = 29;
constexpr uint32_t kErrorDiskFull = 112;

// Maps only the errno values listed. Anything else becomes the caller's fallback, which depends on
// the operation: a read fault for stat and read, a write fault for write, and access denied for
// opening.
uint32_t ErrorFromErrno(int code, uint32_t fallback) {
  switch (code) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    // A folder (EISDIR) is reported as access denied, which is also what Open below returns for a
    // folder it managed to open.
    case EISDIR:
      return kErrorAccessDenied;
    case ENOSPC:
      return kErrorDiskFull;
    default:
      return fallback;
  }
}

class CPosixStoredFile : public CStoredFile {
 public:
  explicit CPosixStoredFile(int fd) : fd_(fd) {}
  ~CPosixStoredFile() override { close(fd_); }

  bool Size(uint64_t* size, uint32_t* error) override {
    struct stat info;
    if (fstat(fd_, &info) != 0) {
      *error = ErrorFromErrno(errno, kErrorReadFault);
      return false;
    }
    *size = static_cast<uint64_t>(info.st_size);
    return true;
  }

  // Loops until size bytes are in or the file ends, retrying after EINTR. At end of file it still
  // returns true with *done below size. A *done of 0 tells the caller that nothing is left.
  bool Read(void* buffer, uint32_t size, uint32_t* done, uint32_t* error) override {
    auto* bytes = static_cast<char*>(buffer);
    *done = 0;
    while (*done < size) {
      ssize_t got = read(fd_, bytes + *done, size - *done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        *error = ErrorFromErrno(errno, kErrorReadFault);
        return false;
      }
      if (got == 0) break;
      *done += static_cast<uint32_t>(got);
    }
    return true;
  }

  bool Write(const void* buffer, uint32_t size, uint32_t* error) override {
    auto* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
      ssize_t put = write(fd_, bytes, size);
      if (put < 0 && errno == EINTR) continue;
      // A write that takes no bytes ends the loop as a failure instead of repeating forever.
      if (put <= 0) {
        *error = ErrorFromErrno(errno, kErrorWriteFault);
        return false;
      }
      // Partial writes advance the pointer and shrink size, so the next write sends only what is
      // left.
      bytes += put;
      size -= static_cast<uint32_t>(put);
    }
    return true;
  }

 private:
  int fd_;
};

std::unique_ptr<CStoredFile> Open(const std::u16string& path, int flags, uint32_t* error) {
  // O_CLOEXEC keeps the descriptor out of child processes. Mode 0644 applies only when O_CREAT
  // creates the file.
  int fd = open(Utf16ToUtf8(path).c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = ErrorFromErrno(errno, kErrorAccessDenied);
    return nullptr;
  }
  struct stat info;
  // Opening a directory read-only succeeds on POSIX, so a directory is closed again and refused
  // here as access denied.
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    *error = kErrorAccessDenied;
    return nullptr;
  }
  return std::make_unique<CPosixStoredFile>(fd);
}

}  // namespace

std::unique_ptr<CStoredFile> CStoredFile::OpenForReading(const std::u16string& path,
                                                         uint32_t* error) {
  return Open(path, O_RDONLY, error);
}

std::unique_ptr<CStoredFile> CStoredFile::CreateForWriting(const std::u16string& path,
                                                           uint32_t* error) {
  return Open(path, O_WRONLY | O_CREAT | O_TRUNC, error);
}

bool StoredFileExists(const std::u16string& path) {
  struct stat info;
  // Only regular files count: a folder at the path gives false, as a missing path does.
  return stat(Utf16ToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool RemoveStoredFile(const std::u16string& path) {
  return unlink(Utf16ToUtf8(path).c_str()) == 0;
}

// Streams the source in 64 KiB pieces. The target is created or truncated before the first read. A
// read that returns 0 bytes ends the copy with success.
bool CopyStoredFile(const std::u16string& source, const std::u16string& target) {
  uint32_t error = 0;
  std::unique_ptr<CStoredFile> in = CStoredFile::OpenForReading(source, &error);
  if (!in) return false;
  std::unique_ptr<CStoredFile> out = CStoredFile::CreateForWriting(target, &error);
  if (!out) return false;
  char buffer[65536];
  for (;;) {
    uint32_t got = 0;
    if (!in->Read(buffer, sizeof buffer, &got, &error)) return false;
    if (got == 0) return true;
    if (!out->Write(buffer, got, &error)) return false;
  }
}

std::u16string ExecutableFolder() {
  char path[4096];
  // readlink writes no terminator, so the returned length bounds the text. When it fails, "./" is
  // returned.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return u"./";
  std::string text(path, static_cast<size_t>(length));
  // Cuts after the last '/', so "/a/b/prog" gives "/a/b/". With no '/', rfind gives npos, and npos
  // + 1 wraps to 0, giving an empty folder.
  return Utf8ToUtf16(text.substr(0, text.rfind('/') + 1));
}

CUtcHour CurrentUtcHour() {
  time_t now = time(nullptr);
  struct tm utc;
  // gmtime_r fills a struct owned by the caller. tm_year counts from 1900 and tm_mon from 0, so
  // 126 and 11 become 2026 and 12.
  gmtime_r(&now, &utc);
  return {static_cast<uint16_t>(utc.tm_year + 1900), static_cast<uint16_t>(utc.tm_mon + 1),
          static_cast<uint16_t>(utc.tm_mday), static_cast<uint16_t>(utc.tm_hour)};
}

}  // namespace drawfind
