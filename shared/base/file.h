// Files and folders by UTF-16 path, written the Windows way (backslashes; on POSIX hosts
// they are turned into slashes and UTF-8). Failures are reported as Windows error numbers on
// both platforms (LastFileError), so callers show and test one set of numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The calling thread's last failure of this layer.
struct FileError {
  uint32_t number = 0;      // a Windows error number (2 = not found, 5 = access denied, …)
  std::u16string message;   // the system's text, first line, at most 100 characters
};
FileError LastFileError();

// One open file; closed by the destructor. Move-only.
class CFile {
 public:
  CFile() = default;
  ~CFile();
  CFile(CFile&& other) noexcept;
  CFile& operator=(CFile&& other) noexcept;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // An existing file, others may read it at the same time.
  bool OpenForReading(const std::u16string& path);
  // The same, but nobody may write to it while it is open (Windows; POSIX has no such lock).
  bool OpenForReadingDenyWrite(const std::u16string& path);
  // Creates the file or empties an existing one.
  bool CreateForWriting(const std::u16string& path);
  // Creates a file that must not exist yet.
  bool CreateNew(const std::u16string& path);
  bool IsOpen() const { return m_handle != kNoHandle; }

  int64_t Size();  // -1 on failure
  // Reads up to `count` bytes from the current position, fewer only at the end of the file;
  // -1 on failure.
  int64_t Read(void* buffer, int64_t count);
  // Exactly `count` bytes at `offset`, or false.
  bool ReadAt(uint64_t offset, void* buffer, size_t count);
  // All `count` bytes, or false.
  bool Write(const void* buffer, int64_t count);
  // Through the system's caches to the disk.
  bool Flush();
  bool Close();

 private:
  static constexpr intptr_t kNoHandle = -1;
  intptr_t m_handle = kNoHandle;
};

// A file that replaces its target only when complete: bytes go to a temporary file in the
// target's folder, Commit flushes it and puts it in the target's place in one step. Until
// then, and after any failure, the old target stays as it was; an uncommitted temporary file
// is removed by the destructor.
class CAtomicFile {
 public:
  CAtomicFile() = default;
  ~CAtomicFile();
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;

  bool Begin(const std::u16string& target);
  bool Write(const void* buffer, int64_t count);
  bool Commit();
  void Discard();

 private:
  std::u16string m_target;
  std::u16string m_temporary;
  CFile m_file;
  bool m_failed = false;
};

// Whole files. ReadWholeFile refuses files larger than `maxSize` (a 32-bit program could not
// hold much more); callers that expect larger files read them in pieces through CFile.
bool ReadWholeFile(const std::u16string& path, std::string* bytes,
                   uint64_t maxSize = uint64_t(1) << 28);
bool WriteFileAtomically(const std::u16string& path, std::string_view bytes);

struct FolderEntry {
  std::u16string name;
  bool isFolder = false;
  bool isLink = false;  // a symbolic link or junction: never followed by tree walks
};
// Entries without "." and "..", in the order the file system gives them.
bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>* entries);

bool PathExists(const std::u16string& path);
bool FolderExists(const std::u16string& path);
bool FileExists(const std::u16string& path);  // exists and is not a folder
bool IsLink(const std::u16string& path);
bool FileSizeOf(const std::u16string& path, uint64_t* size);

// Times in 100-nanosecond ticks since 1601-01-01 UTC (the Windows file time) on both platforms.
struct FileTimes {
  int64_t created = 0;   // file systems without a birth time give the modification time
  int64_t modified = 0;
};
bool GetFileTimes(const std::u16string& path, FileTimes* times);
// Sets both times on Windows; POSIX hosts keep no settable creation time and set the other.
bool SetFileTimes(const std::u16string& path, const FileTimes& times);

// Creates the folder and every missing parent; true when it exists afterwards.
bool CreateFolders(const std::u16string& path);
// Never replaces an existing target; a failed copy leaves no partial target behind.
bool CopyFileNoOverwrite(const std::u16string& from, const std::u16string& to);
bool RemoveFile(const std::u16string& path);
bool RemoveEmptyFolder(const std::u16string& path);
// Removes a folder and everything below it; links inside are removed, never followed.
bool RemoveFolderTree(const std::u16string& path);
// Renames or moves a file or folder; fails when `to` exists.
bool RenamePath(const std::u16string& from, const std::u16string& to);
// Renames a file over an existing one in one step.
bool RenameReplacing(const std::u16string& from, const std::u16string& to);

// The folder of the running program, ending with its separator.
std::u16string ExecutableFolder();
// An environment variable's value; empty when unset.
std::u16string GetEnvironmentText(const char* name);
// The path as the host's calls want it (identity on Windows).
std::u16string HostPath(const std::u16string& path);

// Test seam: after `bytes` more bytes, every write of this layer fails as a full disk would
// (error 112). Negative: no limit (the default). Process-wide.
void SetWriteBudgetForTesting(int64_t bytes);

}  // namespace base
