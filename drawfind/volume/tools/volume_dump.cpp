// Prints what the NTFS image device answers for an image: the volume data, then one line per
// enumerated file ("record<TAB>parent record<TAB>attributes<TAB>name", UTF-8), then the
// journal records if the image has an active journal.
// Usage: volume_dump [--create-journal] IMAGE   (--create-journal: start one first, 8 MiB)
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "drawfind/volume/image_volume_device.h"
#include "shared/base/text.h"

using namespace drawfind;

namespace {

// Records start after the 8-byte next-position header. The loop also stops when fewer bytes remain
// than a record header needs, and the name is read at FileNameOffset. withReason adds USN and
// reason columns for journal records.
void PrintRecords(const std::vector<uint8_t>& buffer, uint32_t returned, bool withReason) {
  for (uint32_t at = 8; at + kUsnRecordNameOffset <= returned;) {
    USN_RECORD_V2 head;
    std::memcpy(&head, buffer.data() + at, kUsnRecordNameOffset);
    std::u16string name(head.FileNameLength / 2, u'\0');
    std::memcpy(name.data(), buffer.data() + at + head.FileNameOffset, head.FileNameLength);
    if (withReason) std::printf("%" PRId64 "\t%08x\t", head.Usn, head.Reason);
    std::printf("%" PRIu64 "\t%" PRIu64 "\t%08x\t%s\n",
                head.FileReferenceNumber & kFileReferenceRecordMask,
                head.ParentFileReferenceNumber & kFileReferenceRecordMask, head.FileAttributes,
                base::Utf16ToUtf8(name).c_str());
    at += head.RecordLength;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Only two shapes are accepted, the image alone or the flag then the image; anything else exits
  // with 2. The image path is always the last argument.
  bool createJournal = argc == 3 && std::strcmp(argv[1], "--create-journal") == 0;
  if (argc != 2 && !createJournal) {
    std::fprintf(stderr, "usage: volume_dump [--create-journal] IMAGE\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  uint32_t error = 0;
  std::unique_ptr<CVolumeDevice> device = OpenImageVolumeDevice(base::Utf8ToUtf16(path), &error);
  if (!device) {
    std::fprintf(stderr, "cannot open %s: error %u\n", path, error);
    return 1;
  }
  uint32_t returned = 0;
  // The journal is created with an 8 MiB maximum and a 1 MiB allocation delta.
  CREATE_USN_JOURNAL_DATA create = {0x800000, 0x100000};
  if (createJournal && !device->Control(kFsctlCreateUsnJournal, &create, sizeof(create), nullptr, 0,
                                        &returned, &error)) {
    std::fprintf(stderr, "cannot create the journal: error %u\n", error);
    return 1;
  }
  NTFS_VOLUME_DATA_BUFFER volume;
  // A failed volume data query only skips this line; enumeration still runs.
  if (device->Control(kFsctlGetNtfsVolumeData, nullptr, 0, &volume, sizeof(volume), &returned,
                      &error)) {
    std::printf("# clusters %" PRId64 " free %" PRId64 " cluster %u record %u mft-lcn %" PRId64
                " mft-valid %" PRId64 "\n",
                volume.TotalClusters, volume.FreeClusters, volume.BytesPerCluster,
                volume.BytesPerFileRecordSegment, volume.MftStartLcn, volume.MftValidDataLength);
  }
  std::vector<uint8_t> buffer(0x80008);
  MFT_ENUM_DATA enumData = {0, 0, INT64_MAX};
  // Each call's first 8 bytes hold the next start reference, which is copied back so the following
  // call resumes there.
  while (device->Control(kFsctlEnumUsnData, &enumData, sizeof(enumData), buffer.data(),
                         static_cast<uint32_t>(buffer.size()), &returned, &error)) {
    PrintRecords(buffer, returned, false);
    std::memcpy(&enumData.StartFileReferenceNumber, buffer.data(), 8);
  }
  // A complete enumeration ends with Control failing, and the error it reports is printed.
  std::printf("# enumeration ended with error %u\n", error);
  USN_JOURNAL_DATA journal;
  if (!device->Control(kFsctlQueryUsnJournal, nullptr, 0, &journal, sizeof(journal), &returned,
                       &error)) {
    std::printf("# no journal: error %u\n", error);
    return 0;
  }
  std::printf("# journal %" PRIu64 " first %" PRId64 " next %" PRId64 "\n", journal.UsnJournalID,
              journal.FirstUsn, journal.NextUsn);
  // Reading starts at the first USN kept, with a reason mask that takes every reason, for the
  // journal id just queried.
  READ_USN_JOURNAL_DATA read = {journal.FirstUsn, 0xFFFFFFFF, 0, 0, 0, journal.UsnJournalID};
  // The loop ends when a read fails or returns only the 8-byte next USN, meaning no new records.
  // Otherwise that next USN becomes the start of the following read.
  while (device->Control(kFsctlReadUsnJournal, &read, sizeof(read), buffer.data(),
                         static_cast<uint32_t>(buffer.size()), &returned, &error) &&
         returned > 8) {
    PrintRecords(buffer, returned, true);
    std::memcpy(&read.StartUsn, buffer.data(), 8);
  }
  return 0;
}
