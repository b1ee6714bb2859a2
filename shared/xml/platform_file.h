// A file opened by a UTF-16 path, with the system's own report of the last
// failure. One implementation per platform.
#pragma once

#include <cstdint>
#include <string>

namespace xml_detail {

struct SystemError {
  std::u16string message;  // first line, at most 100 characters fetched
  int64_t number = 0;
};

class CPlatformFile {
 public:
  CPlatformFile() = default;
  ~CPlatformFile();
  CPlatformFile(const CPlatformFile&) = delete;
  CPlatformFile& operator=(const CPlatformFile&) = delete;

  bool OpenForReading(const std::u16string& path);
  // Creates the file or empties an existing one.
  bool OpenForWriting(const std::u16string& path);
  // -1 on failure.
  int64_t Size();
  // Transfer up to `count` bytes; they return the number transferred.
  int64_t Read(void* buffer, int64_t count);
  int64_t Write(const void* buffer, int64_t count);
  bool Close();

  // The last failure of the calling thread, as the system describes it.
  static SystemError LastError();

 private:
  intptr_t handle_ = -1;
};

}  // namespace xml_detail
