// Feeds arbitrary file records and volume bytes to the file details reader: the first two bytes
// give the length of the base record, the rest is both the volume's clusters (raw reads) and
// the record every later FSCTL_GET_NTFS_FILE_RECORD returns (extension records named by an
// attribute list). Damaged attribute walks, run lists and list entries must not read outside
// what was returned.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "drawfind/search/file_details.h"
#include "drawfind/volume/ntfs_control.h"

namespace {

class CFuzzDevice : public drawfind::CVolumeDevice {
 public:
  CFuzzDevice(std::vector<uint8_t> base, std::vector<uint8_t> rest)
      : m_base(std::move(base)), m_rest(std::move(rest)) {}

  bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
               uint32_t* returned, uint32_t* error) override {
    if (code == drawfind::kFsctlGetNtfsVolumeData) {
      drawfind::NTFS_VOLUME_DATA_BUFFER data{};
      data.BytesPerCluster = 512;
      data.BytesPerFileRecordSegment = 1024;
      std::memcpy(out, &data, std::min<size_t>(outSize, sizeof data));
      if (returned) *returned = sizeof data;
      return true;
    }
    if (code != drawfind::kFsctlGetNtfsFileRecord) {
      *error = drawfind::kErrorJournalNotActive;
      return false;
    }
    const std::vector<uint8_t>& record = m_calls++ == 0 ? m_base : m_rest;
    size_t n = std::min<size_t>(record.size(), outSize - drawfind::kFileRecordOutputHeader);
    std::memset(out, 0, drawfind::kFileRecordOutputHeader);
    std::memcpy(out, in, std::min<size_t>(inSize, 8));  // the record asked for is the one returned
    if (n > 0) {
      std::memcpy(static_cast<uint8_t*>(out) + drawfind::kFileRecordOutputHeader, record.data(), n);
    }
    if (returned) *returned = static_cast<uint32_t>(drawfind::kFileRecordOutputHeader + n);
    return true;
  }
  bool Read(uint64_t offset, void* buffer, uint32_t size, uint32_t*) override {
    std::memset(buffer, 0, size);
    if (offset < m_rest.size()) {
      std::memcpy(buffer, m_rest.data() + offset, std::min<uint64_t>(size, m_rest.size() - offset));
    }
    return true;
  }

 private:
  std::vector<uint8_t> m_base, m_rest;
  int m_calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t baseLength = std::min<size_t>(data[0] | data[1] << 8, size - 2);
  std::vector<uint8_t> base(data + 2, data + 2 + baseLength);
  std::vector<uint8_t> rest(data + 2 + baseLength, data + size);
  drawfind::CSilentInterface ui;
  drawfind::CDatabase database(&ui);
  database.OpenVolume(u'D', std::make_unique<CFuzzDevice>(std::move(base), std::move(rest)));
  drawfind::FileDetails details;
  drawfind::ReadFileDetails(&database, 3, 64, true, &details);
  return 0;
}
