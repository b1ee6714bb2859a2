// Where an NTFS image's bytes come from: a file opened through the platform layer, or memory
// (fuzzing and tests hand images over that way), behind one small interface so that the image
// reader does not care which.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace drawfind {

class CByteSource {
 public:
  virtual ~CByteSource() = default;
  // Exactly `size` bytes at `offset`; false when the source is shorter or the read fails.
  virtual bool ReadAt(uint64_t offset, void* buffer, uint32_t size) = 0;
  virtual uint64_t Size() = 0;
};

// An existing file, read through base::CFile. Null and *error (a Windows error number) on
// failure.
std::unique_ptr<CByteSource> OpenFileByteSource(const std::u16string& path, uint32_t* error);

// Size and modification time of a file; equal stamps mean "not changed since".
struct CFileStamp {
  uint64_t size = 0;
  int64_t modified = 0;  // 100-ns file time, only compared
  bool operator==(const CFileStamp&) const = default;
};
bool GetFileStamp(const std::u16string& path, CFileStamp* stamp);

}  // namespace drawfind
