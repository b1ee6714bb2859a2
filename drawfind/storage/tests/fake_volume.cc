/*
 * Simulates an NTFS volume for tests, answering control codes from an entry list sorted by number
 * and from a byte buffer of version 2 USN records. Record appends records to that buffer. Each
 * record's USN is firstUsn plus its byte offset, so a journal read can turn a start USN back into
 * an offset. The counters for deletes, creates and reads, plus readError, let tests check and
 * steer journal handling. Raw reads always fail.
 */
#include "fake_volume.h"

#include <algorithm>
#include <cstring>

#include "drawfind/volume/ntfs_control.h"

namespace drawfind::test {

namespace {

// Writes one zero-padded record into out and returns its length, so callers can advance by that
// amount.
uint32_t PutRecord(uint8_t* out, uint32_t reason, const FakeEntry& e, int64_t usn) {
  uint32_t length = UsnRecordLength(static_cast<uint32_t>(e.name.size() * 2));
  std::memset(out, 0, length);
  USN_RECORD_V2 r{};
  r.RecordLength = length;
  r.MajorVersion = 2;
  // Sets bit 48 in both references, so readers must mask it off to recover e.number and e.parent.
  r.FileReferenceNumber = e.number | uint64_t{1} << 48;
  r.ParentFileReferenceNumber = e.parent | uint64_t{1} << 48;
  r.Usn = usn;
  r.Reason = reason;
  r.FileAttributes = e.folder ? kFileAttributeDirectory : kFileAttributeArchive;
  r.FileNameLength = static_cast<uint16_t>(e.name.size() * 2);
  r.FileNameOffset = kUsnRecordNameOffset;
  // Copies only the header bytes up to the name offset, because the name is written right after.
  std::memcpy(out, &r, kUsnRecordNameOffset);
  std::memcpy(out + kUsnRecordNameOffset, e.name.data(), e.name.size() * 2);
  return length;
}

}  // namespace

// Sorting by number lets enumeration resume from a start reference and stop at the first entry
// that does not fit.
CFakeVolume::CFakeVolume(std::vector<FakeEntry> list) : entries(std::move(list)) {
  std::sort(entries.begin(), entries.end(),
            [](const FakeEntry& a, const FakeEntry& b) { return a.number < b.number; });
}

void CFakeVolume::Record(uint32_t reason, const FakeEntry& entry) {
  size_t at = journal.size();
  journal.resize(at + UsnRecordLength(static_cast<uint32_t>(entry.name.size() * 2)));
  // With firstUsn 1000 and a first record 64 bytes long, the second record gets USN 1064.
  PutRecord(journal.data() + at, reason, entry, firstUsn + static_cast<int64_t>(at));
}

bool CFakeVolume::Control(uint32_t code, const void* in, uint32_t, void* out, uint32_t outSize,
                          uint32_t* returned, uint32_t* error) {
  auto* bytes = static_cast<uint8_t*>(out);
  switch (code) {
    case kFsctlGetNtfsVolumeData: {
      NTFS_VOLUME_DATA_BUFFER data{};
      data.BytesPerCluster = 4096;
      data.BytesPerFileRecordSegment = 1024;
      std::memcpy(out, &data, sizeof data);
      *returned = sizeof data;
      return true;
    }
    case kFsctlQueryUsnJournal: {
      USN_JOURNAL_DATA data{};
      data.UsnJournalID = journalId;
      data.FirstUsn = firstUsn;
      data.NextUsn = NextUsn();
      std::memcpy(out, &data, sizeof data);
      *returned = sizeof data;
      return true;
    }
    case kFsctlDeleteUsnJournal:
      ++deletes;
      journal.clear();
      return true;
    case kFsctlCreateUsnJournal:
      ++creates;
      ++journalId;
      // Creating the journal also clears any injected read error.
      readError = 0;
      return true;
    case kFsctlEnumUsnData: {
      MFT_ENUM_DATA request;
      std::memcpy(&request, in, sizeof request);
      // The first 8 bytes hold the next start reference, and records follow them.
      uint32_t offset = 8;
      uint64_t next = request.StartFileReferenceNumber;
      for (const FakeEntry& e : entries) {
        if (e.number < request.StartFileReferenceNumber) continue;
        uint32_t length = UsnRecordLength(static_cast<uint32_t>(e.name.size() * 2));
        if (offset + length > outSize) break;
        offset += PutRecord(bytes + offset, 0, e, 0);
        next = e.number + 1;
      }
      // If no record was written, the call reports end of file instead of returning an empty
      // success.
      if (offset == 8) {
        *error = kErrorHandleEof;
        return false;
      }
      std::memcpy(out, &next, 8);
      *returned = offset;
      return true;
    }
    case kFsctlReadUsnJournal: {
      ++reads;
      READ_USN_JOURNAL_DATA request;
      std::memcpy(&request, in, sizeof request);
      if (readError) {
        *error = readError;
        return false;
      }
      // A start equal to NextUsn is accepted and returns only the 8-byte header.
      if (request.UsnJournalID != journalId || request.StartUsn > NextUsn()) {
        *error = kErrorInvalidParameter;
        return false;
      }
      if (request.StartUsn < firstUsn) {
        *error = kErrorJournalEntryDeleted;
        return false;
      }
      uint32_t used = 8;
      size_t at = static_cast<size_t>(request.StartUsn - firstUsn);
      while (at < journal.size()) {
        uint32_t length, reason;
        std::memcpy(&length, journal.data() + at, 4);
        // The reason field sits at byte 40 of the version 2 header.
        std::memcpy(&reason, journal.data() + at + 40, 4);
        if (reason & request.ReasonMask) {
          // A matching record that does not fit stops the read, and at stays on it, so the
          // returned next USN points to it.
          if (length > outSize - used) break;
          std::memcpy(bytes + used, journal.data() + at, length);
          used += length;
        }
        // Records whose reason does not match are skipped but still advance the offset.
        at += length;
      }
      int64_t next = firstUsn + static_cast<int64_t>(at);
      std::memcpy(out, &next, 8);
      *returned = used;
      return true;
    }
    default:
      *error = kErrorInvalidFunction;
      return false;
  }
}

// Reads of raw volume data always fail.
bool CFakeVolume::Read(uint64_t, void*, uint32_t, uint32_t* error) {
  *error = kErrorInvalidFunction;
  return false;
}

}  // namespace drawfind::test
