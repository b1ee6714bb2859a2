/*
 * Implements the fake volume device. Control calls are serialized by a lock, logged in calls, and
 * answered from the entry list, the appended journal bytes and the details map. Entries are sorted
 * by record number at construction, so enumeration hands them out in increasing order and can
 * resume from a start number. Journal records are stored as USN_RECORD_V2 bytes whose USN is
 * firstUsn plus their byte offset, so reading from a USN is a direct index into the journal
 * vector. Raw reads always fail, so code under test works through control calls only.
 */
#include "drawfind/testing/fake_volume.h"

#include <algorithm>
#include <cstring>

namespace drawfind::test {

namespace {

// A reference as the driver reports it: with a sequence number, 1 unless the test chose one.
uint64_t WithSequence(uint64_t reference) {
  // Bits 48 to 63 hold the sequence number. For example, 0x20 becomes 0x0001000000000020, while a
  // number whose top bits are already set is kept as it is.
  return reference >> 48 ? reference : reference | uint64_t{1} << 48;
}

uint32_t PutRecord(uint8_t* out, uint32_t reason, const FakeEntry& e, int64_t usn) {
  // The record length comes from the name's byte count. Zeroing the whole record first leaves any
  // padding after the name zero.
  uint32_t length = UsnRecordLength(static_cast<uint32_t>(e.name.size() * 2));
  std::memset(out, 0, length);
  USN_RECORD_V2 r{};
  r.RecordLength = length;
  r.MajorVersion = 2;
  r.FileReferenceNumber = WithSequence(e.number);
  r.ParentFileReferenceNumber = WithSequence(e.parent);
  r.Usn = usn;
  r.Reason = reason;
  r.FileAttributes = e.folder ? kFileAttributeDirectory : kFileAttributeArchive;
  r.FileNameLength = static_cast<uint16_t>(e.name.size() * 2);
  r.FileNameOffset = kUsnRecordNameOffset;
  // Only the fixed part up to the name offset is copied from the struct, and the UTF-16 name
  // follows it.
  std::memcpy(out, &r, kUsnRecordNameOffset);
  std::memcpy(out + kUsnRecordNameOffset, e.name.data(), e.name.size() * 2);
  return length;
}

bool Fail(uint32_t code, uint32_t* error) {
  *error = code;
  return false;
}

void Put(uint8_t* at, const void* value, size_t size) {
  std::memcpy(at, value, size);
}

}  // namespace

CFakeVolume::CFakeVolume(std::vector<FakeEntry> list, Journal journal)
    : entries(std::move(list)), journalState(journal) {
  // Entries are sorted by the record part alone, without the sequence bits, which matches the
  // masked numbers that enumeration compares with its start.
  std::sort(entries.begin(), entries.end(), [](const FakeEntry& a, const FakeEntry& b) {
    return (a.number & kFileReferenceRecordMask) < (b.number & kFileReferenceRecordMask);
  });
}

void CFakeVolume::Record(uint32_t reason, const FakeEntry& entry) {
  size_t at = journal.size();
  // The USN is firstUsn plus the byte offset. For example, with firstUsn 0x100 a first record of
  // 0x60 bytes is at 0x100 and the next at 0x160, which keeps NextUsn equal to firstUsn plus the
  // journal size.
  journal.resize(at + UsnRecordLength(static_cast<uint32_t>(entry.name.size() * 2)));
  PutRecord(journal.data() + at, reason, entry, firstUsn + static_cast<int64_t>(at));
}

bool CFakeVolume::Control(uint32_t code, const void* in, uint32_t inSize, void* out,
                          uint32_t outSize, uint32_t* bytesReturned, uint32_t* error) {
  // The lock covers the call log and the answer, because several threads may ask at once. Every
  // code is logged before it is answered, so failed calls also appear in calls.
  std::lock_guard<std::mutex> hold(m_lock);
  uint32_t ignored = 0;
  // A null bytesReturned is accepted; the count then goes to a local.
  uint32_t* returned = bytesReturned ? bytesReturned : &ignored;
  *returned = 0;
  calls.push_back(code);
  return Answer(code, in, inSize, out, outSize, returned, error);
}

bool CFakeVolume::Answer(uint32_t code, const void* in, uint32_t inSize, void* out,
                         uint32_t outSize, uint32_t* returned, uint32_t* error) {
  auto* bytes = static_cast<uint8_t*>(out);
  switch (code) {
    case kFsctlGetNtfsVolumeData: {
      if (outSize < sizeof(NTFS_VOLUME_DATA_BUFFER)) return Fail(kErrorInsufficientBuffer, error);
      NTFS_VOLUME_DATA_BUFFER data{};
      // Only the cluster size and the file record size are filled; every other field is zero.
      data.BytesPerCluster = 4096;
      data.BytesPerFileRecordSegment = 1024;
      std::memcpy(out, &data, sizeof data);
      *returned = sizeof data;
      return true;
    }
    case kFsctlQueryUsnJournal: {
      if (outSize < sizeof(USN_JOURNAL_DATA)) return Fail(kErrorInsufficientBuffer, error);
      USN_JOURNAL_DATA data{};
      data.UsnJournalID = journalId;
      data.FirstUsn = firstUsn;
      data.NextUsn = NextUsn();
      std::memcpy(out, &data, sizeof data);
      // Only an active journal counts its data as returned. Each other state fails with its own
      // error code.
      switch (journalState) {
        case Journal::kActive:
          *returned = sizeof data;
          return true;
        case Journal::kNotActive:
          return Fail(kErrorJournalNotActive, error);
        case Journal::kDeleting:
          return Fail(kErrorJournalDeleteInProgress, error);
        case Journal::kBroken:
          return Fail(kErrorInvalidFunction, error);
      }
      return false;
    }
    case kFsctlDeleteUsnJournal:
      ++deletes;
      if (inSize >= sizeof deleted) std::memcpy(&deleted, in, sizeof deleted);
      // Deleting empties the journal but keeps journalId and firstUsn, so NextUsn falls back to
      // firstUsn.
      journal.clear();
      return true;
    case kFsctlCreateUsnJournal:
      ++creates;
      if (inSize >= sizeof created) std::memcpy(&created, in, sizeof created);
      // A broken journal stays broken after a create; otherwise it becomes active. The new id
      // makes reads that still carry the old id fail with invalid parameter, and any readError the
      // test set is cleared.
      if (journalState != Journal::kBroken) journalState = Journal::kActive;
      ++journalId;
      readError = 0;
      return true;
    case kFsctlEnumUsnData: {
      MFT_ENUM_DATA request;
      if (inSize < sizeof request || outSize < 8) return Fail(kErrorInvalidParameter, error);
      std::memcpy(&request, in, sizeof request);
      highUsn = request.HighUsn;
      // The first 8 bytes of the answer hold the next start number, and records follow from offset
      // 8. For example, with entries 5, 0x20, 0x21 and 0x22 and start 0x21, one answer holds 0x21
      // and 0x22 with next 0x23, and a call from 0x23 fails with end of file.
      uint32_t offset = 8, taken = 0;
      uint64_t next = request.StartFileReferenceNumber;
      for (const FakeEntry& e : entries) {
        uint64_t number = e.number & kFileReferenceRecordMask;
        if (number < request.StartFileReferenceNumber) continue;
        uint32_t length = UsnRecordLength(static_cast<uint32_t>(e.name.size() * 2));
        // A batch ends after enumerationBatch records or at the first record that would overrun
        // the buffer.
        if (taken == enumerationBatch || offset + length > outSize) break;
        // Enumeration records carry reason 0 and USN 0.
        offset += PutRecord(bytes + offset, 0, e, 0);
        next = number + 1;
        ++taken;
      }
      // The call fails with end of file when no record was taken, either because none is at or
      // after the start or because the first one does not fit.
      if (taken == 0) return Fail(kErrorHandleEof, error);
      std::memcpy(out, &next, 8);
      *returned = offset;
      return true;
    }
    case kFsctlReadUsnJournal: {
      // Reads are counted before any check, so failed reads count too.
      ++reads;
      READ_USN_JOURNAL_DATA request;
      if (inSize < sizeof request || outSize < 8) return Fail(kErrorInvalidParameter, error);
      std::memcpy(&request, in, sizeof request);
      if (readError) return Fail(readError, error);
      // The start must name this journal and lie no further than NextUsn. A start equal to NextUsn
      // returns only the next USN.
      if (request.UsnJournalID != journalId || request.StartUsn > NextUsn()) {
        return Fail(kErrorInvalidParameter, error);
      }
      // A start below firstUsn names records that are no longer in the journal.
      if (request.StartUsn < firstUsn) return Fail(kErrorJournalEntryDeleted, error);
      uint32_t used = 8;
      size_t at = static_cast<size_t>(request.StartUsn - firstUsn);
      while (at < journal.size()) {
        uint32_t length, reason;
        std::memcpy(&length, journal.data() + at, 4);
        // Byte 40 of a USN_RECORD_V2 is its Reason field.
        std::memcpy(&reason, journal.data() + at + 40, 4);
        if (reason & request.ReasonMask) {
          // Records outside ReasonMask are passed over without being copied, while a matching
          // record that does not fit stops the walk. outSize - used cannot underflow, since used
          // never exceeds outSize.
          if (length > outSize - used) break;
          std::memcpy(bytes + used, journal.data() + at, length);
          used += length;
        }
        at += length;
      }
      // The next USN is where the walk stopped, so a later read resumes at the first record not
      // delivered. For example, firstUsn 0x100 with two 0x60-byte records, both delivered, gives
      // 0x1C0.
      int64_t next = firstUsn + static_cast<int64_t>(at);
      std::memcpy(out, &next, 8);
      *returned = used;
      return true;
    }
    case kFsctlGetNtfsFileRecord: {
      constexpr uint32_t kRecordBytes = 0x100;
      uint64_t number;
      if (inSize < 8) return Fail(kErrorInvalidParameter, error);
      std::memcpy(&number, in, 8);
      // upper_bound and one step back find the largest record number not above the request. For
      // example, with details for 0x20 and 0x30, a request for 0x25 is answered by 0x20, and that
      // number goes into the first 8 bytes of the output. A number below every key fails, as does
      // any request on an empty map.
      auto found = details.upper_bound(number);
      if (found == details.begin() || outSize < kFileRecordOutputHeader + kRecordBytes) {
        return Fail(kErrorInvalidParameter, error);
      }
      --found;
      std::memcpy(out, &found->first, 8);
      uint8_t* record = bytes + kFileRecordOutputHeader;
      std::memset(record, 0, kRecordBytes);
      std::memcpy(record, "FILE", 4);
      // Offset 0x14 of the record header holds the offset of the first attribute, here 0x38.
      const uint16_t firstAttribute = 0x38;
      Put(record + 0x14, &firstAttribute, 2);
      // One resident file name attribute with its value at 0x18, then the end marker.
      uint8_t* name = record + firstAttribute;
      // Type 0x30 is the NTFS file name attribute. Its 0x18-byte header plus a 0x48-byte value
      // make 0x60, so the end marker lands at 0x38 + 0x60 = 0x98, inside the 0x100-byte record.
      const uint32_t type = 0x30, length = 0x18 + 0x48, end = 0xFFFFFFFF;
      const uint16_t valueOffset = 0x18;
      Put(name, &type, 4);
      Put(name + 4, &length, 4);
      Put(name + 0x14, &valueOffset, 2);
      uint8_t* value = name + valueOffset;
      const FakeDetails& d = found->second;
      Put(value + 8, &d.created, 8);
      Put(value + 0x18, &d.modified, 8);
      Put(value + 0x20, &d.accessed, 8);
      Put(value + 0x30, &d.size, 8);
      Put(value + 0x38, &d.attributes, 4);
      Put(name + length, &end, 4);
      *returned = kFileRecordOutputHeader + kRecordBytes;
      return true;
    }
    default:
      return Fail(kErrorInvalidFunction, error);
  }
}

bool CFakeVolume::Read(uint64_t, void*, uint32_t, uint32_t* error) {
  return Fail(kErrorInvalidFunction, error);
}

}  // namespace drawfind::test
