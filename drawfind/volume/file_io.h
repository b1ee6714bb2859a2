// The small file layer the image device stands on: positional reads of one file, whole-file
// reads and atomic replacement, file stamps and environment text. Portable interface; one
// implementation for POSIX, one for Win32 (file_io_posix.cpp, file_io_win32.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace drawfind {

class CFile {
 public:
  virtual ~CFile() = default;
  // Opens an existing file for reading. Null and *error (Windows error number) on failure.
  static std::unique_ptr<CFile> OpenForReading(const std::u16string& path, uint32_t* error);
  // Reads exactly size bytes at offset; false when the file is shorter or the read fails.
  virtual bool ReadAt(uint64_t offset, void* buffer, uint32_t size) = 0;
  virtual uint64_t Size() = 0;
};

// A file held in memory (fuzzing and tests feed images this way).
std::unique_ptr<CFile> MakeMemoryFile(std::string bytes);

// Size and modification time of a file; equal stamps mean "not changed since".
struct CFileStamp {
  uint64_t size = 0;
  int64_t modified = 0;  // nanoseconds or 100-ns units, only compared
  bool operator==(const CFileStamp&) const = default;
};
bool GetFileStamp(const std::u16string& path, CFileStamp* stamp);

bool ReadWholeFile(const std::u16string& path, std::string* bytes);
// Writes a sibling temporary file and renames it over path, so readers never see half a file.
bool WriteWholeFile(const std::u16string& path, const std::string& bytes);

// The value of an environment variable as UTF-16; empty when unset.
std::u16string GetEnvironmentText(const char* name);

}  // namespace drawfind
