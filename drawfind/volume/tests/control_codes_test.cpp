// The control codes' buffers, error numbers and journal states on a fresh mkntfs image, the
// DRAWFIND_IMAGES setting, and damaged images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "drawfind/testing/memory_image.h"
#include "drawfind/volume/image_volume_device.h"
#include "drawfind/volume/tests/device_test_util.h"
#include "drawfind/volume/tests/ntfs_scratch.h"
#include "drawfind/volume/volume_setting.h"
#include "shared/base/text.h"

namespace drawfind::test {
namespace {

// Loads the whole image file so tests can compare device answers with bytes at fixed boot-sector
// and $MFT offsets.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Reads a host-order 16-bit value at a byte offset; memcpy avoids an unaligned load, and nothing
// checks that at + 2 lies inside bytes.
uint16_t Load16(const std::string& bytes, size_t at) {
  uint16_t value;
  std::memcpy(&value, bytes.data() + at, 2);
  return value;
}

// Each test gets a freshly formatted 8 MiB scratch image, the size the raw-read test relies on,
// opened as a volume device.
class ControlCodesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The scratch image is built with system tools and a FUSE mount, so without them the whole
    // fixture is skipped rather than failed.
    if (!CNtfsScratch::Available()) GTEST_SKIP() << "needs root, FUSE, mkntfs and ntfs-3g";
    ASSERT_TRUE(m_scratch.Create(8));
    uint32_t error = 0;
    m_device = OpenImageVolumeDevice(base::Utf8ToUtf16(m_scratch.Image().string()), &error);
    ASSERT_TRUE(m_device) << error;
  }

  // Sets m_returned and m_error to marker values before each call so that a value left over from
  // an earlier call cannot satisfy a later expectation.
  bool Call(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize) {
    m_returned = 0xDEAD;
    m_error = 0;
    return m_device->Control(code, in, inSize, out, outSize, &m_returned, &m_error);
  }

  CNtfsScratch m_scratch;
  std::unique_ptr<CVolumeDevice> m_device;
  uint32_t m_returned = 0;
  uint32_t m_error = 0;
};

TEST_F(ControlCodesTest, VolumeDataDescribesTheImage) {
  std::string image = ReadBytes(m_scratch.Image());
  NTFS_VOLUME_DATA_BUFFER data;
  // One byte short of the structure must fail with insufficient buffer, not with a truncated
  // answer.
  EXPECT_FALSE(Call(kFsctlGetNtfsVolumeData, nullptr, 0, &data, sizeof(data) - 1));
  EXPECT_EQ(m_error, kErrorInsufficientBuffer);
  ASSERT_TRUE(Call(kFsctlGetNtfsVolumeData, nullptr, 0, &data, sizeof(data)));
  EXPECT_EQ(m_returned, 96u);
  EXPECT_EQ(data.BytesPerSector, 512u);
  EXPECT_EQ(data.BytesPerCluster, 4096u);
  EXPECT_EQ(data.BytesPerFileRecordSegment, 1024u);
  // 1024-byte records are smaller than one 4096-byte cluster, so the clusters-per-record count is
  // expected to be 0.
  EXPECT_EQ(data.ClustersPerFileRecordSegment, 0u);
  uint64_t sectors, mftLcn, serial;
  // Boot sector fields: total sectors at 0x28, $MFT cluster at 0x30, serial number at 0x48.
  std::memcpy(&sectors, image.data() + 0x28, 8);
  std::memcpy(&mftLcn, image.data() + 0x30, 8);
  std::memcpy(&serial, image.data() + 0x48, 8);
  EXPECT_EQ(static_cast<uint64_t>(data.NumberSectors), sectors);
  // 4096-byte clusters over 512-byte sectors give 8 sectors per cluster.
  EXPECT_EQ(static_cast<uint64_t>(data.TotalClusters), sectors / 8);
  EXPECT_EQ(static_cast<uint64_t>(data.MftStartLcn), mftLcn);
  EXPECT_EQ(static_cast<uint64_t>(data.VolumeSerialNumber), serial);
  EXPECT_GT(data.FreeClusters, 0);
  EXPECT_LT(data.FreeClusters, data.TotalClusters);
  // The valid length of the table is a whole number of 1024-byte records.
  EXPECT_EQ(data.MftValidDataLength % 1024, 0);
}

TEST_F(ControlCodesTest, FileRecordComesWithFixupsTwelveBytesIn) {
  std::string image = ReadBytes(m_scratch.Image());
  NTFS_VOLUME_DATA_BUFFER volume;
  ASSERT_TRUE(Call(kFsctlGetNtfsVolumeData, nullptr, 0, &volume, sizeof(volume)));
  // The answer is a 12-byte header (reference, then record length at offset 8) followed by one
  // 1024-byte record, 1036 bytes in all.
  std::vector<uint8_t> out(kFileRecordOutputHeader + 1024);
  NTFS_FILE_RECORD_INPUT_BUFFER in = {0};
  ASSERT_TRUE(Call(kFsctlGetNtfsFileRecord, &in, sizeof(in), out.data(), 1036));
  EXPECT_EQ(m_returned, 1036u);
  uint32_t length;
  std::memcpy(&length, out.data() + 8, 4);
  EXPECT_EQ(length, 1024u);
  const uint8_t* record = out.data() + kFileRecordOutputHeader;
  EXPECT_EQ(std::memcmp(record, "FILE", 4), 0);
  // On disk the last two bytes of each 512-byte stride hold the check value; the answer has
  // the saved bytes back in their place.
  size_t onDisk = static_cast<size_t>(volume.MftStartLcn) * 4096;
  // Offset 4 of the record header holds the update sequence array offset; its first entry is the
  // check value and the entries after it are the saved bytes.
  uint16_t usaOffset = Load16(image, onDisk + 4);
  // On disk, the end of the first 512-byte stride carries the check value rather than the data.
  EXPECT_EQ(Load16(image, onDisk + 510), Load16(image, onDisk + usaOffset));
  uint16_t fixed;
  // In the answer, the ends of both strides (510 and 1022) hold saved entries 1 and 2 again.
  std::memcpy(&fixed, record + 510, 2);
  EXPECT_EQ(fixed, Load16(image, onDisk + usaOffset + 2));
  std::memcpy(&fixed, record + 1022, 2);
  EXPECT_EQ(fixed, Load16(image, onDisk + usaOffset + 4));

  // A record that is not in use answers with the nearest in-use record below it.
  const int64_t records = volume.MftValidDataLength / 1024;
  // Asking 1000 records past the valid table must still succeed, answering with the nearest in-use
  // record below.
  in.FileReferenceNumber = records + 1000;
  ASSERT_TRUE(Call(kFsctlGetNtfsFileRecord, &in, sizeof(in), out.data(), 1036));
  int64_t found;
  std::memcpy(&found, out.data(), 8);
  // The high 16 bits of a reference carry the sequence number, so they are masked off before
  // comparing record numbers.
  found &= kFileReferenceRecordMask;
  EXPECT_LT(found, records);
  // Flags sit at offset 0x16 of the record header; bit 0 is the in-use flag.
  EXPECT_TRUE(out[kFileRecordOutputHeader + 0x16] & 1);
  // Every record from found + 1 up to the first request is not in use, so asking for found + 1
  // must land on found again.
  in.FileReferenceNumber = found + 1;
  ASSERT_TRUE(Call(kFsctlGetNtfsFileRecord, &in, sizeof(in), out.data(), 1036));
  int64_t again;
  std::memcpy(&again, out.data(), 8);
  EXPECT_EQ(again & kFileReferenceRecordMask, found);

  // 1035 is one byte short of header plus record.
  EXPECT_FALSE(Call(kFsctlGetNtfsFileRecord, &in, sizeof(in), out.data(), 1035));
  EXPECT_EQ(m_error, kErrorInsufficientBuffer);
  // A 4-byte input is shorter than the input structure, so it is an invalid parameter rather than
  // a short read.
  EXPECT_FALSE(Call(kFsctlGetNtfsFileRecord, &in, 4, out.data(), 1036));
  EXPECT_EQ(m_error, kErrorInvalidParameter);
}

TEST_F(ControlCodesTest, EnumerationInputsAndEnd) {
  // 8 bytes for the next-reference head plus 512 KiB of rows, enough for the whole small volume in
  // one call.
  std::vector<uint8_t> out(0x80008);
  MFT_ENUM_DATA request = {0, 0, 0};  // high USN 0: what a scan after a new journal asks
  ASSERT_TRUE(Call(kFsctlEnumUsnData, &request, sizeof(request), out.data(), 0x80008));
  std::vector<CListedRecord> rows = ParseRecords(out, m_returned);
  ASSERT_FALSE(rows.empty());
  // Record 0, $MFT, comes first, and its parent is the root folder.
  EXPECT_EQ(rows[0].name, "$MFT");
  EXPECT_EQ(rows[0].parent, kRootRecordNumber);
  uint64_t next;
  // The head of the answer is the reference to start the next call from.
  std::memcpy(&next, out.data(), 8);
  request.StartFileReferenceNumber = next;
  // Continuing from that head ends with end-of-file, showing that the first call listed
  // everything.
  EXPECT_FALSE(Call(kFsctlEnumUsnData, &request, sizeof(request), out.data(), 0x80008));
  EXPECT_EQ(m_error, kErrorHandleEof);

  request.StartFileReferenceNumber = 0;
  // 16 bytes is shorter than MFT_ENUM_DATA.
  EXPECT_FALSE(Call(kFsctlEnumUsnData, &request, 16, out.data(), 0x80008));
  EXPECT_EQ(m_error, kErrorInvalidParameter);
  // 4 bytes cannot even hold the 8-byte head.
  EXPECT_FALSE(Call(kFsctlEnumUsnData, &request, sizeof(request), out.data(), 4));
  EXPECT_EQ(m_error, kErrorInsufficientBuffer);
  // Room for the head but not for the first record.
  EXPECT_FALSE(Call(kFsctlEnumUsnData, &request, sizeof(request), out.data(), 16));
  EXPECT_EQ(m_error, kErrorInsufficientBuffer);
  // A control code the device does not handle is refused with invalid function.
  EXPECT_FALSE(Call(0x90000, nullptr, 0, out.data(), 16));
  EXPECT_EQ(m_error, kErrorInvalidFunction);
}

TEST_F(ControlCodesTest, RawReadsAreWholeSectorsInsideTheVolume) {
  std::vector<uint8_t> sector(512);
  // Raw reads must start on a sector boundary and cover whole sectors; offset 3 of sector 0 holds
  // the NTFS OEM id.
  ASSERT_TRUE(m_device->Read(0, sector.data(), 512, &m_error));
  EXPECT_EQ(std::memcmp(sector.data() + 3, "NTFS    ", 8), 0);
  EXPECT_FALSE(m_device->Read(1, sector.data(), 512, &m_error));
  EXPECT_EQ(m_error, kErrorInvalidParameter);
  EXPECT_FALSE(m_device->Read(0, sector.data(), 100, &m_error));
  EXPECT_EQ(m_error, kErrorInvalidParameter);
  // 8 << 20 is the end of the 8 MiB volume, so reading there hits end-of-file, while the last
  // sector just below reads fine.
  EXPECT_FALSE(m_device->Read(8 << 20, sector.data(), 512, &m_error));
  EXPECT_EQ(m_error, kErrorHandleEof);
  EXPECT_TRUE(m_device->Read((8 << 20) - 512, sector.data(), 512, &m_error));
}

TEST_F(ControlCodesTest, JournalStatesAndTheirErrors) {
  USN_JOURNAL_DATA data;
  std::vector<uint8_t> out(4096);
  // Start USN 0, every reason bit, journal id 0 for now; the id is filled in once a journal
  // exists.
  READ_USN_JOURNAL_DATA read = {0, 0xFFFFFFFF, 0, 0, 0, 0};
  // A freshly formatted image has no journal, so query, read and delete all report it as not
  // active.
  EXPECT_FALSE(QueryJournal(*m_device, &data, &m_error));
  EXPECT_EQ(m_error, kErrorJournalNotActive);
  EXPECT_FALSE(Call(kFsctlReadUsnJournal, &read, sizeof(read), out.data(), 4096));
  EXPECT_EQ(m_error, kErrorJournalNotActive);
  EXPECT_FALSE(DeleteJournal(*m_device, 0, kUsnDeleteFlagDelete, &m_error));
  EXPECT_EQ(m_error, kErrorJournalNotActive);

  ASSERT_TRUE(CreateJournal(*m_device, 0x800000, 0x100000, &m_error));
  ASSERT_TRUE(QueryJournal(*m_device, &data, &m_error));
  const uint64_t first = data.UsnJournalID;
  EXPECT_NE(first, 0u);
  EXPECT_EQ(data.AllocationDelta, 0x100000u);
  // Creating an active journal keeps it (and its id), as NTFS does.
  ASSERT_TRUE(CreateJournal(*m_device, 0x2000000, 0x400000, &m_error));
  ASSERT_TRUE(QueryJournal(*m_device, &data, &m_error));
  EXPECT_EQ(data.UsnJournalID, first);
  EXPECT_EQ(data.MaximumSize, 0x2000000u);

  // A read naming the wrong journal id is refused.
  read.UsnJournalID = first + 1;
  EXPECT_FALSE(Call(kFsctlReadUsnJournal, &read, sizeof(read), out.data(), 4096));
  EXPECT_EQ(m_error, kErrorInvalidParameter);
  read.UsnJournalID = first;
  // A start USN of 8 is refused here with invalid parameter.
  read.StartUsn = 8;
  EXPECT_FALSE(Call(kFsctlReadUsnJournal, &read, sizeof(read), out.data(), 4096));
  EXPECT_EQ(m_error, kErrorInvalidParameter);
  read.StartUsn = 0;
  // 32 bytes is shorter than READ_USN_JOURNAL_DATA.
  EXPECT_FALSE(Call(kFsctlReadUsnJournal, &read, 32, out.data(), 4096));
  EXPECT_EQ(m_error, kErrorInvalidParameter);
  EXPECT_FALSE(Call(kFsctlReadUsnJournal, &read, sizeof(read), out.data(), 4));
  EXPECT_EQ(m_error, kErrorInsufficientBuffer);
  ASSERT_TRUE(Call(kFsctlReadUsnJournal, &read, sizeof(read), out.data(), 4096));
  // With nothing changed since creation, the answer is only the 8-byte next-USN head.
  EXPECT_EQ(m_returned, 8u);

  EXPECT_FALSE(DeleteJournal(*m_device, first + 1, kUsnDeleteFlagDelete, &m_error));
  EXPECT_EQ(m_error, kErrorInvalidParameter);
  // A flag word of 0, or the bare value 4, is refused like a wrong id.
  EXPECT_FALSE(DeleteJournal(*m_device, first, 0, &m_error));
  EXPECT_EQ(m_error, kErrorInvalidParameter);
  EXPECT_FALSE(DeleteJournal(*m_device, first, 4, &m_error));
  EXPECT_EQ(m_error, kErrorInvalidParameter);

  // A deletion without waiting stays in progress, as a busy volume's would.
  ASSERT_TRUE(DeleteJournal(*m_device, first, kUsnDeleteFlagDelete, &m_error));
  EXPECT_FALSE(QueryJournal(*m_device, &data, &m_error));
  EXPECT_EQ(m_error, kErrorJournalDeleteInProgress);
  // Even while failing, the query fills in the id of the journal being deleted; the recovery below
  // passes that id on.
  EXPECT_EQ(data.UsnJournalID, first);
  EXPECT_FALSE(CreateJournal(*m_device, 0x800000, 0x100000, &m_error));
  EXPECT_EQ(m_error, kErrorJournalDeleteInProgress);
  EXPECT_FALSE(Call(kFsctlReadUsnJournal, &read, sizeof(read), out.data(), 4096));
  EXPECT_EQ(m_error, kErrorJournalDeleteInProgress);

  // The database's recovery: delete with notify by the id just returned, create, query.
  {
    uint32_t error = 0;
    // A second device opened on the same image sees the same pending deletion, so the journal
    // state is kept outside the device object.
    std::unique_ptr<CVolumeDevice> other =
        OpenImageVolumeDevice(base::Utf8ToUtf16(m_scratch.Image().string()), &error);
    ASSERT_TRUE(other);
    EXPECT_FALSE(QueryJournal(*other, &data, &error));
    EXPECT_EQ(error, kErrorJournalDeleteInProgress) << "the state lives in the sidecar";
  }
  // Waiting on the pending deletion by its id completes it, after which the journal is simply not
  // active.
  ASSERT_TRUE(DeleteJournal(*m_device, data.UsnJournalID, kUsnDeleteFlagNotify, &m_error));
  EXPECT_FALSE(QueryJournal(*m_device, &data, &m_error));
  EXPECT_EQ(m_error, kErrorJournalNotActive);
  ASSERT_TRUE(CreateJournal(*m_device, 0x2000000, 0x400000, &m_error));
  ASSERT_TRUE(QueryJournal(*m_device, &data, &m_error));
  // The new journal gets an id greater than the first.
  EXPECT_GT(data.UsnJournalID, first) << "a new journal has a new id";

  // Deleting and waiting at once ends the journal right away.
  ASSERT_TRUE(DeleteJournal(*m_device, data.UsnJournalID,
                            kUsnDeleteFlagDelete | kUsnDeleteFlagNotify, &m_error));
  EXPECT_FALSE(QueryJournal(*m_device, &data, &m_error));
  EXPECT_EQ(m_error, kErrorJournalNotActive);
}

// Letters map to slots from A = 0, so D is 3 and E is 4. Lower case is accepted, leading spaces
// are dropped but trailing ones kept, a later duplicate wins, and keys that are not a single
// letter are ignored.
TEST(VolumeSettingTest, ParsesDriveMaps) {
  struct Case {
    const char16_t* setting;
    int slot;
    const char16_t* path;
  } cases[] = {
      {u"D=C:\\images\\d.img", 3, u"C:\\images\\d.img"},
      {u"d=/tmp/d.img;E=/tmp/e.img", 4, u"/tmp/e.img"},
      {u" e=/tmp/with space.img ;", 4, u"/tmp/with space.img "},
      {u"D=/a.img;D=/b.img", 3, u"/b.img"},
      {u"D=", 3, u""},
      {u"1=/x.img;DD=/y.img", 3, u""},
      {u"", 0, u""},
  };
  for (const Case& c : cases) {
    CImageDriveMap map = ParseImageDriveMap(c.setting);
    EXPECT_EQ(map[c.slot], c.path) << base::Utf16ToUtf8(c.setting);
    int mapped = 0;
    for (const std::u16string& path : map) mapped += !path.empty();
    // No setting here names more than two letters, so no case may produce more than two mapped
    // slots.
    EXPECT_LE(mapped, 2);
  }
}

TEST_F(ControlCodesTest, SettingChoosesImages) {
  std::string setting = "d=" + m_scratch.Image().string() + ";E=/tmp/dx_volume_missing.img";
  // The environment is process-wide, so the setting is cleared again at the end of the test.
  setenv("DRAWFIND_IMAGES", setting.c_str(), 1);
  // Both letters are listed even though the E image file does not exist.
  EXPECT_EQ(ImageDriveLetters(), u"DE");
  uint32_t error = 0;
  EXPECT_TRUE(OpenVolumeDevice(u'D', &error));
  // A mapped letter whose file is missing and an unmapped letter both give file not found; a
  // non-letter gives invalid parameter.
  EXPECT_FALSE(OpenVolumeDevice(u'e', &error));
  EXPECT_EQ(error, kErrorFileNotFound);
  EXPECT_FALSE(OpenVolumeDevice(u'F', &error));
  EXPECT_EQ(error, kErrorFileNotFound);
  EXPECT_FALSE(OpenVolumeDevice(u'1', &error));
  EXPECT_EQ(error, kErrorInvalidParameter);
  unsetenv("DRAWFIND_IMAGES");
  EXPECT_EQ(ImageDriveLetters(), u"");
  // With no setting, C falls through to the system volume opener, which outside Windows answers
  // not supported.
  EXPECT_FALSE(OpenVolumeDevice(u'C', &error));
  EXPECT_EQ(error, kErrorNotSupported);
}

// Damaged images are refused or read around; a fresh image is patched at known places.
TEST_F(ControlCodesTest, DamagedImagesGiveErrorsNotCrashes) {
  const std::string image = ReadBytes(m_scratch.Image());
  uint64_t mftLcn;
  // The $MFT's starting cluster from boot sector offset 0x30, turned into a byte offset with
  // 4096-byte clusters.
  std::memcpy(&mftLcn, image.data() + 0x30, 8);
  const size_t mft = mftLcn * 4096;
  auto recordAt = [&](int n) { return mft + static_cast<size_t>(n) * 1024; };
  auto firstAttribute = [&](const std::string& bytes, int n) {
    // Offset 0x14 of a record header holds the offset of its first attribute.
    return recordAt(n) + Load16(bytes, recordAt(n) + 0x14);
  };
  struct Case {
    const char* what;
    void (*patch)(std::string*, size_t mft, size_t firstAttribute0);
    uint32_t openError;  // 0: opens
  } cases[] = {
      {"not NTFS", [](std::string* b, size_t, size_t) { (*b)[3] = 'X'; }, kErrorUnrecognizedVolume},
      {"sector size 0",
       [](std::string* b, size_t, size_t) {
         (*b)[0x0B] = 0;
         (*b)[0x0C] = 0;
       },
       kErrorUnrecognizedVolume},
      {"cluster code 3", [](std::string* b, size_t, size_t) { (*b)[0x0D] = 3; },
       kErrorUnrecognizedVolume},
      {"record size code 0", [](std::string* b, size_t, size_t) { (*b)[0x40] = 0; },
       kErrorUnrecognizedVolume},
      {"table beyond the volume",
       [](std::string* b, size_t, size_t) {
         // Cluster 2^40 lies far beyond an 8 MiB volume.
         uint64_t far = 1ull << 40;
         std::memcpy(b->data() + 0x30, &far, 8);
       },
       kErrorUnrecognizedVolume},
      {"table record 0 fixup", [](std::string* b, size_t m, size_t) { (*b)[m + 510] ^= 1; },
       kErrorDiskCorrupt},
      {"table record 0 first attribute past the end",
       [](std::string* b, size_t m, size_t) {
         // 2000 is past the end of a 1024-byte record.
         uint16_t far = 2000;
         std::memcpy(b->data() + m + 0x14, &far, 2);
       },
       kErrorDiskCorrupt},
      {"attribute of length 0",
       [](std::string* b, size_t, size_t a) { std::memset(b->data() + a + 4, 0, 4); },
       kErrorDiskCorrupt},
      {"record 11 of the table unreadable",
       [](std::string* b, size_t m, size_t) { (*b)[m + 11 * 1024] = 'X'; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = image;
    // The first attribute offset is taken from the undamaged image, so every patch lands where the
    // case names.
    c.patch(&damaged, mft, firstAttribute(image, 0));
    uint32_t error = 0;
    // The damaged copy is served from memory, so the scratch image on disk stays intact for the
    // next case.
    std::unique_ptr<CVolumeDevice> device = test::OpenMemoryImageVolume(damaged, &error);
    if (c.openError != 0) {
      EXPECT_FALSE(device);
      EXPECT_EQ(error, c.openError);
      continue;
    }
    ASSERT_TRUE(device);
    std::vector<CListedRecord> rows = EnumerateAll(*device, 0x80008, &error);
    EXPECT_EQ(error, kErrorHandleEof);
    for (const CListedRecord& row : rows) EXPECT_NE(row.record, 11u);
    // More than five other records must still be listed around the damaged one.
    EXPECT_GT(rows.size(), 5u);
  }
}

}  // namespace
}  // namespace drawfind::test
