// POSIX side of the file layer: paths are UTF-8 on this side.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "drawfind/volume/file_io.h"
#include "drawfind/volume/ntfs_control.h"
#include "drawfind/volume/utf.h"

namespace drawfind {
namespace {

// Maps the errno values the open path meets to the Windows error numbers the rest of the code
// compares against. Any other value becomes a read fault.
uint32_t ErrorFromErrno(int code) {
  switch (code) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
      return kErrorAccessDenied;
    default:
      return kErrorReadFault;
  }
}

class CPosixFile : public CFile {
 public:
  explicit CPosixFile(int fd) : fd_(fd) {}
  // Owns the descriptor and closes it when destroyed.
  ~CPosixFile() override { close(fd_); }

  bool ReadAt(uint64_t offset, void* buffer, uint32_t size) override {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
      // pread may return fewer bytes than asked, so the loop carries on from where it stopped. A
      // call interrupted by a signal is retried.
      ssize_t got = pread(fd_, bytes, size, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      // Zero means end of file, so a range past the end fails instead of looping.
      if (got <= 0) return false;
      bytes += got;
      offset += static_cast<uint64_t>(got);
      size -= static_cast<uint32_t>(got);
    }
    return true;
  }

  uint64_t Size() override {
    struct stat info;
    return fstat(fd_, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<CFile> CFile::OpenForReading(const std::u16string& path, uint32_t* error) {
  // O_CLOEXEC keeps the descriptor out of child processes.
  int fd = open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = ErrorFromErrno(errno);
    return nullptr;
  }
  return std::make_unique<CPosixFile>(fd);
}

bool GetFileStamp(const std::u16string& path, CFileStamp* stamp) {
  struct stat info;
  if (stat(Utf16ToUtf8(path).c_str(), &info) != 0) return false;
  stamp->size = static_cast<uint64_t>(info.st_size);
  // Nanoseconds since the Unix epoch: 1 s and 5 ns give 1000000005. The value is only compared for
  // equality, so it need not match the Win32 unit.
  stamp->modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

bool ReadWholeFile(const std::u16string& path, std::string* bytes) {
  uint32_t error = 0;
  std::unique_ptr<CFile> file = CFile::OpenForReading(path, &error);
  if (!file) return false;
  uint64_t size = file->Size();
  // ReadAt takes a 32-bit size, so files of 4 GiB and more are refused.
  if (size > UINT32_MAX) return false;
  bytes->resize(size);
  // An empty file succeeds with empty bytes.
  return size == 0 || file->ReadAt(0, bytes->data(), static_cast<uint32_t>(size));
}

bool WriteWholeFile(const std::u16string& path, const std::string& bytes) {
  std::string target = Utf16ToUtf8(path);
  // The temporary lies in the same directory, so rename replaces the target in one step within the
  // file system.
  std::string temporary = target + ".tmp";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // An error or a zero-byte write stops the loop, and the short count then fails the check
    // below.
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  bool written = done == bytes.size();
  // close can report a deferred write error, so its failure counts against success.
  if (close(fd) != 0) written = false;
  if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
    // The temporary is removed on any failure, and the old target stays untouched.
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::u16string GetEnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives empty text; a set value is taken as UTF-8.
  return value ? Utf8ToUtf16(value) : std::u16string();
}

}  // namespace drawfind
