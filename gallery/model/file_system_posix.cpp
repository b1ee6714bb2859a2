/*
 * Implements the file operations on POSIX. Each Windows-style path is turned into its host form,
 * backslashes swapped for slashes and encoded with ToUtf8, before the system call. The existence
 * checks use stat, so they follow symbolic links, and an empty path is always reported missing.
 * Copying is done by hand with read and write, and the target is opened with O_EXCL so an existing
 * file is never replaced.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "file_system.h"
#include "utf8.h"

namespace gallery::fs {
namespace {

std::string Native(const std::u16string& path) {
  return ToUtf8(HostPath(path));
}

bool Stat(const std::u16string& path, struct stat& info) {
  return !path.empty() && ::stat(Native(path).c_str(), &info) == 0;
}

}  // namespace

// Only backslashes change: \data\Blocara becomes /data/Blocara.
std::u16string HostPath(const std::u16string& path) {
  std::u16string host = path;
  for (char16_t& c : host) {
    if (c == u'\\') c = u'/';
  }
  return host;
}

bool PathExists(const std::u16string& path) {
  struct stat info;
  return Stat(path, info);
}

bool FolderExists(const std::u16string& path) {
  struct stat info;
  return Stat(path, info) && S_ISDIR(info.st_mode);
}

bool FileExists(const std::u16string& path) {
  struct stat info;
  return Stat(path, info) && !S_ISDIR(info.st_mode);
}

// The parent, the part before the last separator, is made first by recursion, and a leading slash
// (slash == 0) stops it. mkdir's own result is ignored; success is judged by whether the folder
// exists afterwards, so a folder made meanwhile still counts.
bool CreateFolderTree(const std::u16string& path) {
  if (path.empty()) return false;
  if (FolderExists(path)) return true;
  size_t slash = path.find_last_of(u"\\/");
  if (slash != std::u16string::npos && slash > 0) CreateFolderTree(path.substr(0, slash));
  ::mkdir(Native(path).c_str(), 0777);
  return FolderExists(path);
}

bool ListEntries(const std::u16string& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  std::string native = Native(folder);
  DIR* directory = ::opendir(native.c_str());
  if (directory == nullptr) return false;
  while (dirent* entry = ::readdir(directory)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    // The entry type is decided by stat on each name, which follows links. An entry that cannot be
    // stat'ed is listed as a file.
    bool isFolder = ::stat((native + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    entries.push_back({FromUtf8(name), isFolder});
  }
  ::closedir(directory);
  return true;
}

bool CopyFileNoOverwrite(const std::u16string& from, const std::u16string& to) {
  int source = ::open(Native(from).c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  // O_CREAT with O_EXCL fails when the target exists, so the no-overwrite rule holds in the open
  // call itself.
  int target = ::open(Native(to).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (target < 0) {
    ::close(source);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t got = ::read(source, buffer, sizeof(buffer));
    // A read interrupted by a signal is simply retried; 0 means end of file, and below 0 means
    // failure.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // write may take fewer bytes than asked, so the rest of the chunk is written until all `got`
    // bytes are out.
    for (ssize_t written = 0; written < got;) {
      ssize_t put = ::write(target, buffer + written, static_cast<size_t>(got - written));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        ok = false;
        break;
      }
      written += put;
    }
    if (!ok) break;
  }
  ::close(source);
  // A failing close counts as a failed copy, so the partial target is removed below.
  if (::close(target) != 0) ok = false;
  if (!ok) ::unlink(Native(to).c_str());  // no half copy under the block's name
  return ok;
}

bool CreationTime(const std::u16string& path, int64_t& time) {
  struct statx info;
  if (path.empty() ||
      ::statx(AT_FDCWD, Native(path).c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) {
    return false;
  }
  // File systems without a birth time give the modification time instead.
  const struct statx_timestamp& stamp =
      (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
  // Seconds and nanoseconds are joined into one count of nanoseconds, which orders the same way as
  // the stamps.
  time = stamp.tv_sec * 1000000000LL + stamp.tv_nsec;
  return true;
}

}  // namespace gallery::fs
