// Files on POSIX hosts: Windows-style paths become UTF-8 with slashes, errno becomes the
// nearest Windows error number.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "shared/base/file.h"
#include "shared/base/file_detail.h"
#include "shared/base/text.h"

namespace base {
namespace {

// Implements the file layer on POSIX with open, read, write, stat and directory calls on UTF-8
// paths built by Native. Each failure goes through Fail, which turns errno into a Windows error
// number and message for the thread's last error, so callers see the same numbers on both
// platforms. File times are converted between Unix seconds and Windows ticks, and renames that
// replace a file also sync the folder. Read, ReadAt and Write loop over pieces of at most 1 GiB,
// retrying interrupted calls.
constexpr int64_t kMaxTransfer = 1 << 30;
constexpr size_t kMaxMessageLength = 100;
// Windows file times count 100-ns ticks from 1601; POSIX seconds count from 1970.
constexpr int64_t kTicksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01; times kTicksPerSecond it gives 116444736000000000 ticks
// at Unix time zero.
constexpr int64_t kEpochDifference = 11644473600LL;

uint32_t WindowsErrorOf(int code) {
  switch (code) {
    case ENOENT: return detail::kErrorFileNotFound;
    case ENOTDIR: return detail::kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return detail::kErrorAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return detail::kErrorDiskFull;
    case EEXIST: return detail::kErrorAlreadyExists;
    case ENOTEMPTY: return 145;    // directory not empty
    case EROFS: return 19;         // write protected
    case ENAMETOOLONG: return 206;
    case EMFILE:
    case ENFILE: return 4;         // too many open files
    case EBUSY: return 32;         // sharing violation
    case EXDEV: return 17;         // not the same device
    case EINVAL: return 87;        // invalid parameter
    // Any errno not listed becomes this generic device error, including the EIO used below for
    // short reads and writes.
    default: return 1117;          // I/O device error
  }
}

// Records errno as this thread's last file error; returns false for the caller to pass on.
bool Fail(int code = errno) {
  char buffer[256];
  // The GNU form of strerror_r returns a pointer that may point at its own static text rather than
  // into buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  std::string message = text ? text : "";
  // Keeps the first line, at most 100 characters; with no line break find_first_of gives npos and
  // the limit alone applies.
  message = message.substr(0, std::min(message.find_first_of("\r\n"), kMaxMessageLength));
  detail::SetLastFileError(WindowsErrorOf(code), Utf8ToUtf16(message));
  return false;
}

std::string Native(const std::u16string& path) { return Utf16ToUtf8(HostPath(path)); }

bool Stat(const std::u16string& path, struct stat* info) {
  if (path.empty()) return Fail(ENOENT);
  return ::stat(Native(path).c_str(), info) == 0 || Fail();
}

int64_t TicksOf(const struct timespec& time) {
  return (int64_t(time.tv_sec) + kEpochDifference) * kTicksPerSecond + time.tv_nsec / 100;
}

// Makes a finished rename survive a crash of the machine, not only of the program.
void SyncFolderOf(const std::string& nativePath) {
  size_t slash = nativePath.rfind('/');
  // For "/a/b" this is "/a", for "/b" the root "/" (slash 0 keeps one character), and for a bare
  // name the current folder.
  std::string folder = slash == std::string::npos ? "." : nativePath.substr(0, slash ? slash : 1);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failures are ignored, because the rename itself has already succeeded.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

namespace detail {
uint32_t ProcessId() { return uint32_t(::getpid()); }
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

bool CFile::OpenForReading(const std::u16string& path) {
  Close();
  int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail();
  struct stat info;
  // open succeeds on a folder with O_RDONLY, so folders are refused here as access denied (EISDIR
  // maps to 5).
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return Fail(EISDIR);
  }
  m_handle = fd;
  return true;
}

bool CFile::OpenForReadingDenyWrite(const std::u16string& path) { return OpenForReading(path); }

bool CFile::CreateForWriting(const std::u16string& path) {
  Close();
  int fd = ::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Fail();
  m_handle = fd;
  return true;
}

bool CFile::CreateNew(const std::u16string& path) {
  Close();
  int fd = ::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Fail();
  m_handle = fd;
  return true;
}

int64_t CFile::Size() {
  struct stat info;
  if (::fstat(int(m_handle), &info) != 0) {
    Fail();
    return -1;
  }
  return int64_t(info.st_size);
}

int64_t CFile::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    ssize_t got = ::read(int(m_handle), static_cast<char*>(buffer) + done,
                         size_t(std::min(count - done, kMaxTransfer)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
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
    // pread reads at offset without moving the position that Read uses.
    ssize_t got = ::pread(int(m_handle), bytes, std::min(count, size_t(kMaxTransfer)),
                          off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail();
    if (got == 0) return Fail(EIO);  // the file ends before the range does
    bytes += got;
    offset += uint64_t(got);
    count -= size_t(got);
  }
  return true;
}

bool CFile::Write(const void* buffer, int64_t count) {
  // The test budget may allow fewer bytes than asked; those are written, and then the call fails
  // with ENOSPC, mapped to 112.
  int64_t allowed = detail::TakeWriteBudget(count);
  int64_t done = 0;
  while (done < allowed) {
    ssize_t put = ::write(int(m_handle), static_cast<const char*>(buffer) + done,
                          size_t(std::min(allowed - done, kMaxTransfer)));
    if (put < 0 && errno == EINTR) continue;
    // A write that stores nothing and reports no error would loop forever, so it counts as EIO.
    if (put <= 0) return Fail(put < 0 ? errno : EIO);
    done += put;
  }
  return allowed == count || Fail(ENOSPC);
}

bool CFile::Flush() { return ::fsync(int(m_handle)) == 0 || Fail(); }

bool CFile::Close() {
  if (m_handle == kNoHandle) return true;
  int result = ::close(int(m_handle));
  // Cleared before the result is checked, so a failed close is never retried on a descriptor
  // number the system may already reuse.
  m_handle = kNoHandle;
  return result == 0 || Fail();
}

bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>* entries) {
  entries->clear();
  DIR* directory = ::opendir(Native(folder).c_str());
  if (directory == nullptr) return Fail();
  const int folderFd = ::dirfd(directory);
  while (dirent* entry = ::readdir(directory)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // The entry's own type spares a stat per entry; links and file systems that leave the
    // type unknown are asked. A link reports what it points at, as a Windows listing does.
    struct stat info;
    unsigned char type = entry->d_type;
    // If even fstatat fails, the type stays unknown and the entry is listed as a plain file.
    if (type == DT_UNKNOWN && ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
    }
    bool isLink = type == DT_LNK;
    // Following the link decides isFolder; a broken link is not a folder.
    bool isFolder = isLink ? ::fstatat(folderFd, name, &info, 0) == 0 && S_ISDIR(info.st_mode)
                           : type == DT_DIR;
    entries->push_back({Utf8ToUtf16(name), isFolder, isLink});
  }
  ::closedir(directory);
  return true;
}

bool PathExists(const std::u16string& path) {
  struct stat info;
  return Stat(path, &info);
}

bool FolderExists(const std::u16string& path) {
  struct stat info;
  return Stat(path, &info) && S_ISDIR(info.st_mode);
}

bool FileExists(const std::u16string& path) {
  struct stat info;
  return Stat(path, &info) && !S_ISDIR(info.st_mode);
}

bool IsLink(const std::u16string& path) {
  struct stat info;
  return !path.empty() && ::lstat(Native(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool FileSizeOf(const std::u16string& path, uint64_t* size) {
  struct stat info;
  if (!Stat(path, &info)) return false;
  *size = uint64_t(info.st_size);
  return true;
}

bool GetFileTimes(const std::u16string& path, FileTimes* times) {
  struct statx info;
  if (path.empty()) return Fail(ENOENT);
  // statx asks for the birth time, but the file system may not keep one; stx_mask tells whether it
  // came back.
  if (::statx(AT_FDCWD, Native(path).c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) {
    return Fail();
  }
  auto ticks = [](const struct statx_timestamp& stamp) {
    return TicksOf({time_t(stamp.tv_sec), long(stamp.tv_nsec)});
  };
  times->modified = ticks(info.stx_mtime);
  times->created = (info.stx_mask & STATX_BTIME) ? ticks(info.stx_btime) : times->modified;
  return true;
}

bool SetFileTimes(const std::u16string& path, const FileTimes& fileTimes) {
  int64_t unixTicks = fileTimes.modified - kEpochDifference * kTicksPerSecond;
  struct timespec times[2];
  // Only the modification time is set: created is not used, and UTIME_OMIT leaves the access time
  // as it was.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(unixTicks / kTicksPerSecond);
  times[1].tv_nsec = long(unixTicks % kTicksPerSecond) * 100;
  // C++ division truncates toward zero, so times before 1970 give a negative remainder: -5 ticks
  // become 0 s and -500 ns, normalised to -1 s and 999999500 ns.
  if (times[1].tv_nsec < 0) {
    times[1].tv_sec -= 1;
    times[1].tv_nsec += 1000000000L;
  }
  return ::utimensat(AT_FDCWD, Native(path).c_str(), times, 0) == 0 || Fail();
}

bool CreateFolders(const std::u16string& path) {
  if (path.empty()) return Fail(ENOENT);
  if (FolderExists(path)) return true;
  size_t slash = path.find_last_of(u"\\/");
  // Parents come first; the recursion's result is not checked, because a missing parent makes
  // mkdir fail below with its own error.
  if (slash != std::u16string::npos && slash > 0) CreateFolders(path.substr(0, slash));
  // EEXIST is accepted because the folder may have appeared meanwhile; FolderExists then tells
  // whether the name really is a folder.
  if (::mkdir(Native(path).c_str(), 0777) != 0 && errno != EEXIST) return Fail();
  return FolderExists(path);
}

bool RemoveFile(const std::u16string& path) {
  return ::unlink(Native(path).c_str()) == 0 || Fail();
}

bool RemoveEmptyFolder(const std::u16string& path) {
  return ::rmdir(Native(path).c_str()) == 0 || Fail();
}

bool RenamePath(const std::u16string& from, const std::u16string& to) {
  // RENAME_NOREPLACE makes an existing target fail with EEXIST, mapped to 183, in the same call
  // that renames.
  return ::renameat2(AT_FDCWD, Native(from).c_str(), AT_FDCWD, Native(to).c_str(),
                     RENAME_NOREPLACE) == 0 ||
         Fail();
}

bool RenameReplacing(const std::u16string& from, const std::u16string& to) {
  std::string target = Native(to);
  // rename replaces an existing target in one step; syncing the folder afterwards makes the new
  // entry durable.
  if (::rename(Native(from).c_str(), target.c_str()) != 0) return Fail();
  SyncFolderOf(target);
  return true;
}

std::u16string ExecutableFolder() {
  char path[4096];
  // readlink writes no terminating null, so the returned length bounds the text; on failure the
  // current folder "./" is returned.
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return u"./";
  std::string text(path, size_t(length));
  return Utf8ToUtf16(text.substr(0, text.rfind('/') + 1));
}

std::u16string GetEnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value ? Utf8ToUtf16(value) : std::u16string();
}

std::u16string HostPath(const std::u16string& path) {
  std::u16string host = path;
  for (char16_t& c : host) {
    if (c == u'\\') c = u'/';
  }
  return host;
}

}  // namespace base
