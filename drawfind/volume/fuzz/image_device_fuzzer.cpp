// Fuzzes the NTFS image device: a damaged image (boot sector, file records, run lists,
// attributes, attribute lists) must give errors, never a crash, an out-of-bounds read or a
// hang, through every control code and raw reads.
#include <cstdint>
#include <cstring>
#include <vector>

#include "drawfind/testing/memory_image.h"
#include "drawfind/volume/fuzz/sparse_image.h"
#include "drawfind/volume/image_volume_device.h"

using namespace drawfind;

namespace {

// Walks FSCTL_ENUM_USN_DATA from reference 0 for up to maxCalls batches. It traps whenever an
// answer breaks the layout a caller walks, and keeps up to 64 references to probe later.
void Enumerate(CVolumeDevice& device, uint32_t bufferSize, int maxCalls,
               std::vector<uint64_t>* records) {
  std::vector<uint8_t> out(bufferSize);
  // Reference 0 with the widest USN range, so every entry the device has is wanted.
  MFT_ENUM_DATA request = {0, 0, INT64_MAX};
  uint32_t returned = 0, error = 0;
  for (int call = 0; call < maxCalls; ++call) {
    if (!device.Control(kFsctlEnumUsnData, &request, sizeof(request), out.data(), bufferSize,
                        &returned, &error)) {
      return;
    }
    // A success must hold at least the 8-byte next-reference prefix and never more than the
    // buffer.
    if (returned < 8 || returned > bufferSize) __builtin_trap();
    for (uint32_t at = 8; at < returned;) {
      USN_RECORD_V2 head;
      std::memcpy(&head, out.data() + at, kUsnRecordNameOffset);
      // Each record must be at least its fixed header and must end inside the returned bytes, so
      // stepping by RecordLength can neither overrun nor stall.
      if (head.RecordLength < kUsnRecordNameOffset || head.RecordLength > returned - at) {
        __builtin_trap();
      }
      if (records && records->size() < 64) records->push_back(head.FileReferenceNumber);
      at += head.RecordLength;
    }
    uint64_t next;
    std::memcpy(&next, out.data(), 8);
    if (next <= request.StartFileReferenceNumber) __builtin_trap();  // must advance
    request.StartFileReferenceNumber = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t error = 0;
  std::unique_ptr<CVolumeDevice> device =
      test::OpenMemoryImageVolume(ExpandSparseImage(data, size), &error);
  if (!device) return 0;
  uint32_t returned = 0;
  NTFS_VOLUME_DATA_BUFFER volume;
  device->Control(kFsctlGetNtfsVolumeData, nullptr, 0, &volume, sizeof(volume), &returned, &error);

  std::vector<uint64_t> records;
  // 0x10008 leaves 64 KiB of records after the 8-byte prefix. The call cap bounds the run when the
  // next reference keeps rising slowly.
  Enumerate(*device, 0x10008, 1 << 20, &records);
  // An 80-byte buffer gives batches of a record or two and reaches the too-small-buffer failure on
  // long names.
  Enumerate(*device, 8 + 72, 16, nullptr);

  std::vector<uint8_t> out(12 + 65536);
  // Fixed references join the enumerated ones, among them zero and all-ones, which the device
  // clamps to its last record.
  for (uint64_t reference : {0ull, 5ull, 11ull, 64ull, ~0ull}) records.push_back(reference);
  for (uint64_t reference : records) {
    NTFS_FILE_RECORD_INPUT_BUFFER in = {static_cast<int64_t>(reference)};
    device->Control(kFsctlGetNtfsFileRecord, &in, sizeof(in), out.data(),
                    static_cast<uint32_t>(out.size()), &returned, &error);
  }

  // Creating a journal snapshots the image, so the query and read below run through the journal
  // code.
  CREATE_USN_JOURNAL_DATA create = {0x800000, 0x100000};
  device->Control(kFsctlCreateUsnJournal, &create, sizeof(create), nullptr, 0, &returned, &error);
  USN_JOURNAL_DATA journal = {};
  if (device->Control(kFsctlQueryUsnJournal, nullptr, 0, &journal, sizeof(journal), &returned,
                      &error)) {
    // Reads from the first USN with every reason bit set, into 4096 bytes.
    READ_USN_JOURNAL_DATA read = {journal.FirstUsn, 0xFFFFFFFF, 0, 0, 0, journal.UsnJournalID};
    device->Control(kFsctlReadUsnJournal, &read, sizeof(read), out.data(), 4096, &returned, &error);
  }

  uint8_t sector[4096];
  // One read at offset 0, and one at an offset scaled from the input size that often lies past the
  // image's end.
  device->Read(0, sector, 512, &error);
  device->Read(static_cast<uint64_t>(size) * 512, sector, 4096, &error);
  return 0;
}
