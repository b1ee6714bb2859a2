// The change journal of an image volume, kept in a sidecar file. It holds what NTFS keeps in
// $Extend\$UsnJrnl (journal id, first and next USN, the USN_RECORD_V2 records, each record's
// USN being its byte position in the journal stream) plus the file table as the journal last
// saw it, so that changes made to the image by someone else can be turned into the records
// NTFS would have written for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawfind/volume/ntfs_image.h"

namespace drawfind {

class CUsnJournal {
 public:
  enum class State : uint32_t { kNone = 0, kActive = 1, kDeleting = 2 };

  State GetState() const { return m_state; }
  uint64_t Id() const { return m_id; }
  int64_t FirstUsn() const { return m_firstUsn; }
  int64_t NextUsn() const { return m_nextUsn; }
  uint64_t MaximumSize() const { return m_maximumSize; }
  uint64_t AllocationDelta() const { return m_allocationDelta; }
  const std::vector<uint8_t>& Records() const { return m_records; }
  bool HasSnapshot() const { return m_hasSnapshot; }
  const CFileStamp& ImageStamp() const { return m_imageStamp; }

  // Starts a journal with a new id (greater than any id this journal had, and not below
  // now), or changes the sizes of the active one.
  void Create(uint64_t maximumSize, uint64_t allocationDelta, uint64_t now);
  // Deleting drops the records; it stays "in progress" until Finish.
  void BeginDelete();
  void FinishDelete();

  // Takes the file table as it is now without writing records (at creation).
  void TakeSnapshot(std::vector<CFileEntry> entries, const CFileStamp& stamp);
  // Writes the records for the difference between the snapshot and entries (both in record
  // number order), then keeps entries as the new snapshot.
  void RecordChanges(std::vector<CFileEntry> entries, const CFileStamp& stamp, int64_t timeStamp);

  // The sidecar bytes, and reading them back; false (journal left empty) on damaged bytes.
  std::string Serialize() const;
  bool Deserialize(const std::string& bytes);

 private:
  void Append(const CFileEntry& entry, uint32_t reason, int64_t timeStamp);
  void Trim();

  State m_state = State::kNone;
  uint64_t m_id = 0;
  uint64_t m_lastId = 0;
  int64_t m_firstUsn = 0;
  int64_t m_nextUsn = 0;
  uint64_t m_maximumSize = 0;
  uint64_t m_allocationDelta = 0;
  std::vector<uint8_t> m_records;  // m_records[0] is the record at m_firstUsn
  bool m_hasSnapshot = false;
  CFileStamp m_imageStamp;
  std::vector<CFileEntry> m_snapshot;
};

}  // namespace drawfind
