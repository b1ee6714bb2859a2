// Under Wine, Drawfind reads NTFS images through DRAWFIND_IMAGES: a Linux path and a Windows
// path to the same image both open, enumerate, and keep a journal in the sidecar.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drawfind/volume/volume_device.h"

namespace drawfind {
namespace {

// One enumerated file: its record number and its parent's record number, without sequence bits.
struct CRow {
  uint64_t record;
  uint64_t parent;
  std::u16string name;
};

// Each successful call fills the buffer with 8 bytes for the next start reference, followed by
// records. Copying those 8 bytes back into the request resumes enumeration where it stopped. The
// loop ends when Control fails, and a clean end must report kErrorHandleEof.
std::vector<CRow> Enumerate(CVolumeDevice& device) {
  std::vector<CRow> rows;
  // 0x80008 bytes is 512 KiB of records plus the 8-byte header.
  std::vector<uint8_t> out(0x80008);
  MFT_ENUM_DATA request = {0, 0, INT64_MAX};
  uint32_t returned = 0, error = 0;
  while (device.Control(kFsctlEnumUsnData, &request, sizeof(request), out.data(),
                        static_cast<uint32_t>(out.size()), &returned, &error)) {
    for (uint32_t at = 8; at < returned;) {
      USN_RECORD_V2 head;
      std::memcpy(&head, out.data() + at, kUsnRecordNameOffset);
      std::u16string name(head.FileNameLength / 2, u'\0');
      std::memcpy(name.data(), out.data() + at + kUsnRecordNameOffset, head.FileNameLength);
      rows.push_back({head.FileReferenceNumber & kFileReferenceRecordMask,
                      head.ParentFileReferenceNumber & kFileReferenceRecordMask, name});
      at += head.RecordLength;
    }
    std::memcpy(&request.StartFileReferenceNumber, out.data(), 8);
  }
  EXPECT_EQ(error, kErrorHandleEof);
  return rows;
}

TEST(ImageDeviceUnderWine, OpensConfiguredImagesByLinuxAndWindowsPath) {
  EXPECT_EQ(ImageDriveLetters(), u"DE");
  for (char16_t letter : {u'D', u'E'}) {
    uint32_t error = 0;
    std::unique_ptr<CVolumeDevice> device = OpenVolumeDevice(letter, &error);
    ASSERT_TRUE(device) << "drive " << static_cast<char>(letter) << " error " << error;
    NTFS_VOLUME_DATA_BUFFER volume;
    uint32_t returned = 0;
    ASSERT_TRUE(device->Control(kFsctlGetNtfsVolumeData, nullptr, 0, &volume, sizeof(volume),
                                &returned, &error));
    EXPECT_EQ(volume.BytesPerFileRecordSegment, 1024u);
    std::vector<CRow> rows = Enumerate(*device);
    uint64_t docs = 0;
    bool drawing = false, plan = false;
    for (const CRow& row : rows) {
      if (row.name == u"docs") docs = row.record;
      drawing |= row.name == u"图纸.dwg" && row.parent == kRootRecordNumber;
    }
    for (const CRow& row : rows) plan |= row.name == u"plan.dwg" && row.parent == docs;
    EXPECT_TRUE(drawing);
    EXPECT_TRUE(plan);
  }
  // The journal made through D: is the one E: sees: both name the same image and sidecar.
  uint32_t error = 0;
  std::unique_ptr<CVolumeDevice> d = OpenVolumeDevice(u'D', &error);
  ASSERT_TRUE(d);
  // The journal is created through D and queried through E; matching ids show that both letters
  // share one sidecar.
  CREATE_USN_JOURNAL_DATA create = {0x800000, 0x100000};
  uint32_t returned = 0;
  ASSERT_TRUE(
      d->Control(kFsctlCreateUsnJournal, &create, sizeof(create), nullptr, 0, &returned, &error))
      << error;
  USN_JOURNAL_DATA first, second;
  ASSERT_TRUE(
      d->Control(kFsctlQueryUsnJournal, nullptr, 0, &first, sizeof(first), &returned, &error));
  std::unique_ptr<CVolumeDevice> e = OpenVolumeDevice(u'E', &error);
  ASSERT_TRUE(e);
  ASSERT_TRUE(
      e->Control(kFsctlQueryUsnJournal, nullptr, 0, &second, sizeof(second), &returned, &error))
      << error;
  EXPECT_EQ(first.UsnJournalID, second.UsnJournalID);
}

}  // namespace
}  // namespace drawfind
