// A volume for tests of the database files and the journal monitor: enumerates a fixed list of
// entries, keeps a change journal of records the test appends, and fails reads on request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawfind/volume/volume_device.h"

namespace drawfind::test {

struct FakeEntry {
  uint64_t number;
  uint64_t parent;
  bool folder;
  std::u16string name;
};

class CFakeVolume : public CVolumeDevice {
 public:
  explicit CFakeVolume(std::vector<FakeEntry> entries = {});

  bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
               uint32_t* bytesReturned, uint32_t* error) override;
  bool Read(uint64_t offset, void* buffer, uint32_t size, uint32_t* error) override;

  // Appends a journal record (its USN is its position in the journal).
  void Record(uint32_t reason, const FakeEntry& entry);
  int64_t NextUsn() const { return firstUsn + static_cast<int64_t>(journal.size()); }

  std::vector<FakeEntry> entries;
  uint64_t journalId = 0x1122334455667788;
  int64_t firstUsn = 0x100;
  std::vector<uint8_t> journal;
  uint32_t readError = 0;  // when set, FSCTL_READ_USN_JOURNAL fails with it
  int reads = 0;
  int deletes = 0;
  int creates = 0;
};

}  // namespace drawfind::test
