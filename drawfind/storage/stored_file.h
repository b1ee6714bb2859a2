// The few file operations the database files need, with Windows error numbers: one handle for
// reading or writing a whole file, existence, removal, copying, the program's own folder and
// the UTC clock. Portable interface; stored_file_posix.cc and stored_file_win32.cc implement it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace drawfind {

class CStoredFile {
 public:
  virtual ~CStoredFile() = default;
  // An existing file, shared for reading. Null and *error on failure.
  static std::unique_ptr<CStoredFile> OpenForReading(const std::u16string& path, uint32_t* error);
  // Creates or truncates, shared for reading and writing. Null and *error on failure.
  static std::unique_ptr<CStoredFile> CreateForWriting(const std::u16string& path, uint32_t* error);

  virtual bool Size(uint64_t* size, uint32_t* error) = 0;
  // Reads up to size bytes at the current position; *done receives what was read.
  virtual bool Read(void* buffer, uint32_t size, uint32_t* done, uint32_t* error) = 0;
  // Writes all size bytes or fails.
  virtual bool Write(const void* buffer, uint32_t size, uint32_t* error) = 0;
};

bool StoredFileExists(const std::u16string& path);
bool RemoveStoredFile(const std::u16string& path);
// Copies source over target (replacing it).
bool CopyStoredFile(const std::u16string& source, const std::u16string& target);

// The folder of the running executable, ending with its separator (the full path cut after
// its last separator).
std::u16string ExecutableFolder();

// A UTC time to the hour, as the database header stores it.
struct CUtcHour {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
};
CUtcHour CurrentUtcHour();

}  // namespace drawfind
