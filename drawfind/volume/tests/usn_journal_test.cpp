// The journal's own rules: the order of the records it writes for a change, the purge of old
// records, and the sidecar bytes.
#include "drawfind/volume/usn_journal.h"

#include <gtest/gtest.h>

#include <cstring>

#include "drawfind/volume/ntfs_control.h"

namespace drawfind {
namespace {

// Files get the archive attribute and folders the directory attribute, so one call builds either
// kind of snapshot entry.
CFileEntry Entry(uint64_t record, uint16_t sequence, uint64_t parent, const char16_t* name,
                 bool folder = false) {
  CFileEntry entry;
  entry.recordNumber = record;
  entry.sequence = sequence;
  entry.parentReference = parent;
  entry.attributes = folder ? kFileAttributeDirectory : kFileAttributeArchive;
  entry.name = name;
  return entry;
}

// One decoded record; the record number has its sequence bits masked off.
struct CRecord {
  uint64_t record;
  uint32_t reason;
  std::u16string name;
  int64_t usn;
};

// Steps through the journal bytes by RecordLength, copying each header up to the name offset and
// then the name. It relies on the journal having written well-formed records.
std::vector<CRecord> Records(const CUsnJournal& journal) {
  std::vector<CRecord> rows;
  const std::vector<uint8_t>& bytes = journal.Records();
  for (size_t at = 0; at < bytes.size();) {
    USN_RECORD_V2 head;
    std::memcpy(&head, bytes.data() + at, kUsnRecordNameOffset);
    std::u16string name(head.FileNameLength / 2, u'\0');
    std::memcpy(name.data(), bytes.data() + at + kUsnRecordNameOffset, head.FileNameLength);
    rows.push_back(
        {head.FileReferenceNumber & kFileReferenceRecordMask, head.Reason, name, head.Usn});
    at += head.RecordLength;
  }
  return rows;
}

constexpr uint32_t kCreate = kUsnReasonFileCreate;
constexpr uint32_t kClose = kUsnReasonClose;

// Sequence 1 becoming 2 on record 64 is a reuse, not a rename, so a.dwg is deleted first. Then
// folder (depth 1) is created before c.dwg (depth 2), each with a create and a create-close
// record: 5 records in all.
TEST(UsnJournalTest, ReusedRecordIsDeletedBeforeItIsCreatedAgainParentsFirst) {
  CUsnJournal journal;
  journal.Create(0x800000, 0x100000, 1000);
  journal.TakeSnapshot({Entry(64, 1, 5, u"a.dwg")}, CFileStamp{1, 1});
  // Record 64 now holds a new folder (sequence 2) with a file inside it.
  journal.RecordChanges({Entry(64, 2, 5, u"folder", true), Entry(65, 1, 64, u"c.dwg")},
                        CFileStamp{2, 2}, 7);
  std::vector<CRecord> rows = Records(journal);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].name, u"a.dwg");
  EXPECT_EQ(rows[0].reason, kUsnReasonFileDelete | kClose);
  EXPECT_EQ(rows[1].name, u"folder");
  EXPECT_EQ(rows[1].reason, kCreate);
  EXPECT_EQ(rows[2].reason, kCreate | kClose);
  EXPECT_EQ(rows[3].name, u"c.dwg");
  EXPECT_EQ(rows[4].reason, kCreate | kClose);
  // Each USN is the sum of the lengths of the records before it, starting at 0, and NextUsn is the
  // total length.
  int64_t usn = 0;
  for (const CRecord& row : rows) {
    EXPECT_EQ(row.usn, usn);
    usn += UsnRecordLength(static_cast<uint32_t>(row.name.size() * 2));
  }
  EXPECT_EQ(journal.NextUsn(), usn);
}

// 70 and 71 are each other's parents and 72 is its own; the depth walk still ends, and each of the
// three new entries writes its create pair: 6 records.
TEST(UsnJournalTest, ParentCyclesOfADamagedImageDoNotHang) {
  CUsnJournal journal;
  journal.Create(0, 0, 1);
  journal.TakeSnapshot({}, CFileStamp{});
  journal.RecordChanges(
      {Entry(70, 1, 71, u"x", true), Entry(71, 1, 70, u"y", true), Entry(72, 1, 72, u"self", true)},
      CFileStamp{1, 1}, 1);
  EXPECT_EQ(Records(journal).size(), 6u);
}

// Twenty created files write forty records, far more than 640 bytes, so whole records are purged
// from the front. The last record kept belongs to record 83, the last entry.
TEST(UsnJournalTest, OverfullJournalPurgesFromTheFront) {
  CUsnJournal journal;
  journal.Create(640, 128, 1);
  journal.TakeSnapshot({}, CFileStamp{});
  std::vector<CFileEntry> entries;
  for (int i = 0; i < 20; ++i) entries.push_back(Entry(64 + i, 1, 5, u"file"));
  journal.RecordChanges(entries, CFileStamp{1, 1}, 1);
  std::vector<CRecord> rows = Records(journal);
  EXPECT_LE(journal.Records().size(), 640u);
  EXPECT_EQ(journal.NextUsn() - journal.FirstUsn(), static_cast<int64_t>(journal.Records().size()));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().usn, journal.FirstUsn());
  EXPECT_EQ(rows.back().record, 83u);
}

// The second Create gets 500 + 1 rather than 400, because ids never go backwards. A maximum size
// of 0 takes the default.
TEST(UsnJournalTest, NewJournalsGetGrowingIds) {
  CUsnJournal journal;
  journal.Create(0, 0, 500);
  EXPECT_EQ(journal.Id(), 500u);
  journal.BeginDelete();
  journal.FinishDelete();
  journal.Create(0, 0, 400);  // the clock went back
  EXPECT_EQ(journal.Id(), 501u);
  EXPECT_EQ(journal.MaximumSize(), 0x2000000u);
}

// Renaming record 64 with the same sequence writes the three rename records, and the read-back
// journal must serialize to identical bytes.
TEST(UsnJournalTest, SidecarBytesRoundTripAndDamageIsRefused) {
  CUsnJournal journal;
  journal.Create(0x800000, 0x100000, 99);
  journal.TakeSnapshot({Entry(64, 1, 5, u"a.dwg")}, CFileStamp{10, 20});
  journal.RecordChanges({Entry(64, 1, 5, u"图纸.dwg")}, CFileStamp{11, 21}, 5);
  const std::string bytes = journal.Serialize();
  CUsnJournal read;
  ASSERT_TRUE(read.Deserialize(bytes));
  EXPECT_EQ(read.Serialize(), bytes);
  EXPECT_EQ(read.Id(), 99u);
  EXPECT_EQ(Records(read).size(), 3u);
  EXPECT_EQ(read.ImageStamp(), (CFileStamp{11, 21}));

  // The records form the tail of the sidecar, and the last record is the rename-close for the
  // 6-unit name, so it starts at the size minus its length; 24 bytes in is its Usn field.
  const size_t lastRecordUsn = bytes.size() - UsnRecordLength(2 * 6) + 24;
  struct Damage {
    const char* what;
    size_t at;  // byte to change; SIZE_MAX: cut the last byte
  } damages[] = {{"magic", 0},
                 {"state", 8},
                 {"first usn", 36},
                 {"last record usn", lastRecordUsn},
                 {"truncated", SIZE_MAX}};
  // Each case flips bit 0x40 of one byte or drops the last byte. Deserialize must refuse it and
  // leave the journal reset to kNone.
  for (const Damage& damage : damages) {
    std::string broken = bytes;
    if (damage.at == SIZE_MAX) {
      broken.pop_back();
    } else {
      broken[damage.at] = static_cast<char>(broken[damage.at] ^ 0x40);
    }
    CUsnJournal damaged;
    EXPECT_FALSE(damaged.Deserialize(broken)) << damage.what;
    EXPECT_EQ(damaged.GetState(), CUsnJournal::State::kNone) << damage.what;
  }
}

}  // namespace
}  // namespace drawfind
