/*
 * Implements the byte-source entry points over base::CFile. OpenFileByteSource wraps an opened
 * file in a private CFileByteSource that forwards positional reads and the size. GetFileStamp
 * pairs a file's size with its last-write time.
 */
#include "drawfind/volume/byte_source.h"

#include "shared/base/file.h"

namespace drawfind {
namespace {

class CFileByteSource : public CByteSource {
 public:
  explicit CFileByteSource(base::CFile file) : m_file(std::move(file)) {}

  bool ReadAt(uint64_t offset, void* buffer, uint32_t size) override {
    // A zero-length read succeeds without touching the file.
    return size == 0 || m_file.ReadAt(offset, buffer, size);
  }
  uint64_t Size() override {
    int64_t size = m_file.Size();
    // A failed or negative size is reported as zero.
    return size > 0 ? static_cast<uint64_t>(size) : 0;
  }

 private:
  base::CFile m_file;
};

}  // namespace

std::unique_ptr<CByteSource> OpenFileByteSource(const std::u16string& path, uint32_t* error) {
  base::CFile file;
  if (!file.OpenForReading(path)) {
    *error = base::LastFileError().number;
    return nullptr;
  }
  return std::make_unique<CFileByteSource>(std::move(file));
}

bool GetFileStamp(const std::u16string& path, CFileStamp* stamp) {
  base::FileTimes times;
  uint64_t size = 0;
  if (!base::FileSizeOf(path, &size) || !base::GetFileTimes(path, &times)) return false;
  stamp->size = size;
  stamp->modified = times.modified;
  return true;
}

}  // namespace drawfind
