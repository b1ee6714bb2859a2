/*
 * Helpers for the device tests. ParseRecords decodes the USN_RECORD_V2 rows that follow the 8-byte
 * head of an enumeration or journal answer. EnumerateAll and ReadJournal repeat the control call,
 * feeding each answer's head value back as the next start and gathering the rows. The journal
 * helpers wrap single control calls, and WalkMount lists a mounted tree by inode for comparison.
 * Malformed buffers are reported as gtest failures, and the loops stop rather than read past the
 * returned size or spin without end.
 */
#include "drawfind/volume/tests/device_test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "shared/base/text.h"

namespace drawfind::test {

std::vector<CListedRecord> ParseRecords(const std::vector<uint8_t>& buffer, uint32_t returned) {
  std::vector<CListedRecord> rows;
  // Skips the 8-byte head (next reference or next USN) that precedes the rows.
  uint32_t at = 8;
  while (at < returned) {
    USN_RECORD_V2 head;
    EXPECT_LE(at + kUsnRecordNameOffset, returned);
    // A partial fixed-size header at the end stops the walk instead of reading past the returned
    // bytes.
    if (at + kUsnRecordNameOffset > returned) break;
    std::memcpy(&head, buffer.data() + at, kUsnRecordNameOffset);
    EXPECT_EQ(head.MajorVersion, 2);
    EXPECT_EQ(head.FileNameOffset, kUsnRecordNameOffset);
    EXPECT_EQ(head.RecordLength, UsnRecordLength(head.FileNameLength));
    EXPECT_LE(at + head.RecordLength, returned);
    // A record length below the name offset would fail to move past the header, so it stops the
    // loop as well as an overrun does.
    if (head.RecordLength < kUsnRecordNameOffset || at + head.RecordLength > returned) break;
    // FileNameLength is in bytes, so halving it gives UTF-16 units.
    std::u16string name(head.FileNameLength / 2, u'\0');
    std::memcpy(name.data(), buffer.data() + at + kUsnRecordNameOffset, head.FileNameLength);
    CListedRecord row;
    row.record = head.FileReferenceNumber & kFileReferenceRecordMask;
    // The sequence number is the top 16 bits of the 64-bit reference.
    row.sequence = static_cast<uint16_t>(head.FileReferenceNumber >> 48);
    row.parent = head.ParentFileReferenceNumber & kFileReferenceRecordMask;
    row.attributes = head.FileAttributes;
    row.reason = head.Reason;
    row.usn = head.Usn;
    row.name = base::Utf16ToUtf8(name);
    rows.push_back(row);
    at += head.RecordLength;
  }
  return rows;
}

std::vector<CListedRecord> EnumerateAll(CVolumeDevice& device, uint32_t bufferSize,
                                        uint32_t* lastError) {
  std::vector<CListedRecord> all;
  std::vector<uint8_t> buffer(bufferSize);
  // The highest USN is set to the largest value, so no record is left out for its USN.
  MFT_ENUM_DATA request = {0, 0, INT64_MAX};
  uint32_t returned = 0;
  // The call cap turns a device that never reports the end into a test failure instead of a hang.
  for (int calls = 0; calls < 1000000; ++calls) {
    if (!device.Control(kFsctlEnumUsnData, &request, sizeof(request), buffer.data(), bufferSize,
                        &returned, lastError)) {
      // The first failing call ends the walk; the caller reads *lastError to tell end-of-file from
      // a real error.
      return all;
    }
    std::vector<CListedRecord> rows = ParseRecords(buffer, returned);
    EXPECT_FALSE(rows.empty());
    uint64_t next;
    std::memcpy(&next, buffer.data(), 8);
    // Each head must point past the last listed record, or the next call would repeat rows.
    EXPECT_GT(next, rows.back().record);
    all.insert(all.end(), rows.begin(), rows.end());
    request.StartFileReferenceNumber = next;
  }
  ADD_FAILURE() << "enumeration does not end";
  return all;
}

std::vector<CListedRecord> ReadJournal(CVolumeDevice& device, uint64_t journalId, int64_t startUsn,
                                       uint32_t reasonMask, uint32_t bufferSize, int64_t* nextUsn) {
  std::vector<CListedRecord> all;
  std::vector<uint8_t> buffer(bufferSize);
  READ_USN_JOURNAL_DATA request = {startUsn, reasonMask, 0, 0, 0, journalId};
  uint32_t returned = 0;
  uint32_t error = 0;
  *nextUsn = startUsn;
  for (int calls = 0; calls < 100000; ++calls) {
    if (!device.Control(kFsctlReadUsnJournal, &request, sizeof(request), buffer.data(), bufferSize,
                        &returned, &error)) {
      ADD_FAILURE() << "FSCTL_READ_USN_JOURNAL failed with " << error;
      return all;
    }
    // The head is the USN to continue from; an answer of 8 bytes or fewer holds no rows and means
    // the journal has been read to its end.
    std::memcpy(nextUsn, buffer.data(), 8);
    if (returned <= 8) return all;
    std::vector<CListedRecord> rows = ParseRecords(buffer, returned);
    all.insert(all.end(), rows.begin(), rows.end());
    request.StartUsn = *nextUsn;
  }
  ADD_FAILURE() << "journal reading does not end";
  return all;
}

bool QueryJournal(CVolumeDevice& device, USN_JOURNAL_DATA* data, uint32_t* error) {
  uint32_t returned = 0;
  bool done =
      device.Control(kFsctlQueryUsnJournal, nullptr, 0, data, sizeof(*data), &returned, error);
  if (done) {
    EXPECT_EQ(returned, sizeof(*data));
  }
  return done;
}

bool CreateJournal(CVolumeDevice& device, uint64_t maximumSize, uint64_t delta, uint32_t* error) {
  CREATE_USN_JOURNAL_DATA request = {maximumSize, delta};
  uint32_t returned = 0;
  return device.Control(kFsctlCreateUsnJournal, &request, sizeof(request), nullptr, 0, &returned,
                        error);
}

bool DeleteJournal(CVolumeDevice& device, uint64_t id, uint32_t flags, uint32_t* error) {
  DELETE_USN_JOURNAL_DATA request = {id, flags, 0};
  uint32_t returned = 0;
  return device.Control(kFsctlDeleteUsnJournal, &request, sizeof(request), nullptr, 0, &returned,
                        error);
}

std::vector<CMountedEntry> WalkMount(const std::filesystem::path& root) {
  std::vector<CMountedEntry> entries;
  std::error_code failure;
  for (auto it = std::filesystem::recursive_directory_iterator(root, failure);
       it != std::filesystem::recursive_directory_iterator(); it.increment(failure)) {
    struct stat self, parent;
    // lstat does not follow links; the parent's inode comes from the parent path so that rows can
    // be matched with parent references.
    if (lstat(it->path().c_str(), &self) != 0 ||
        lstat(it->path().parent_path().c_str(), &parent) != 0) {
      ADD_FAILURE() << "cannot stat " << it->path();
      continue;
    }
    entries.push_back(
        {self.st_ino, parent.st_ino, it->path().filename().string(), S_ISDIR(self.st_mode)});
  }
  // An iteration error ends the walk at once and is reported here, once.
  EXPECT_FALSE(failure) << failure.message();
  return entries;
}

}  // namespace drawfind::test
