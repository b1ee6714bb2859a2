// A generated NTFS volume for benchmarks: answers FSCTL_ENUM_USN_DATA (and what opening and
// scanning a volume ask first) for N seeded records, made up on the fly from the record number
// so that ten million records cost no memory. About one record in ten is a folder; parents are
// earlier folders (a random recursive tree: depth and fan-out of a real system volume, a few
// huge folders and many small ones); about 15 % of names are Chinese; file extensions follow a
// steep mix of a few dozen common ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawfind/volume/ntfs_control.h"
#include "drawfind/volume/volume_device.h"

namespace drawfind::test {

class CSyntheticVolume : public CVolumeDevice {
 public:
  // Record numbers kFirstRecord .. kFirstRecord + count - 1.
  static constexpr uint64_t kFirstRecord = 64;

  CSyntheticVolume(uint64_t count, uint64_t seed) : m_count(count), m_seed(seed) {}

  bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
               uint32_t* bytesReturned, uint32_t* error) override;
  bool Read(uint64_t offset, void* buffer, uint32_t size, uint32_t* error) override;

  // Generates every enumeration batch of `outSize` bytes now, so that later enumerations only
  // copy them out as a driver copies out what it read: the benchmark then times the scan, not
  // the name generator. Costs about 100 bytes per record.
  void PrepareEnumeration(uint32_t outSize);

  // The generated entry of a record number (for tests and the benchmark's references).
  bool IsFolder(uint64_t record) const;
  uint64_t Parent(uint64_t record) const;
  std::u16string Name(uint64_t record) const;

 private:
  uint64_t Hash(uint64_t record, uint64_t salt) const;
  // One FSCTL_ENUM_USN_DATA answer from record `start`; false at the end of the table.
  bool Enumerate(uint64_t start, uint8_t* out, uint32_t outSize, uint32_t* bytesReturned) const;

  struct Batch {
    uint64_t start;
    std::vector<uint8_t> bytes;
  };
  std::vector<Batch> m_batches;

  uint64_t m_count;
  uint64_t m_seed;
};

// Lends one volume to many databases (a database owns its devices).
class CBorrowedVolume : public CVolumeDevice {
 public:
  explicit CBorrowedVolume(CVolumeDevice* volume) : m_volume(volume) {}
  bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
               uint32_t* bytesReturned, uint32_t* error) override {
    return m_volume->Control(code, in, inSize, out, outSize, bytesReturned, error);
  }
  bool Read(uint64_t offset, void* buffer, uint32_t size, uint32_t* error) override {
    return m_volume->Read(offset, buffer, size, error);
  }

 private:
  CVolumeDevice* m_volume;
};

}  // namespace drawfind::test
