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

  State GetState() const { return state_; }
  uint64_t Id() const { return id_; }
  int64_t FirstUsn() const { return firstUsn_; }
  int64_t NextUsn() const { return nextUsn_; }
  uint64_t MaximumSize() const { return maximumSize_; }
  uint64_t AllocationDelta() const { return allocationDelta_; }
  const std::vector<uint8_t>& Records() const { return records_; }
  bool HasSnapshot() const { return hasSnapshot_; }
  const CFileStamp& ImageStamp() const { return imageStamp_; }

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

  State state_ = State::kNone;
  uint64_t id_ = 0;
  uint64_t lastId_ = 0;
  int64_t firstUsn_ = 0;
  int64_t nextUsn_ = 0;
  uint64_t maximumSize_ = 0;
  uint64_t allocationDelta_ = 0;
  std::vector<uint8_t> records_;  // records_[0] is the record at firstUsn_
  bool hasSnapshot_ = false;
  CFileStamp imageStamp_;
  std::vector<CFileEntry> snapshot_;
};

}  // namespace drawfind
