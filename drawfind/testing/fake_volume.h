// The volume every Drawfind test stands on: it enumerates a list of entries, keeps a change
// journal of the records a test appends, answers file records with chosen details, and can be
// told to have no journal, a journal being deleted, or failing reads. It records what it was
// asked, so that tests can check the calls. Like a real device it may be asked from several
// threads at once (journal readers and the window); tests change its fields while no thread
// asks it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "drawfind/volume/ntfs_control.h"
#include "drawfind/volume/volume_device.h"

namespace drawfind::test {

struct FakeEntry {
  uint64_t number;  // file reference number; a sequence number may sit in bits 48-63
  uint64_t parent;
  bool folder;
  std::u16string name;
};

// What FSCTL_GET_NTFS_FILE_RECORD reports for a record: its file name attribute's values.
struct FakeDetails {
  uint64_t created = 0;
  uint64_t modified = 0;
  uint64_t accessed = 0;
  uint32_t attributes = 0;
  uint64_t size = 0;
};

class CFakeVolume : public CVolumeDevice {
 public:
  enum class Journal { kActive, kNotActive, kDeleting, kBroken };

  explicit CFakeVolume(std::vector<FakeEntry> entries = {}, Journal journal = Journal::kActive);

  bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
               uint32_t* bytesReturned, uint32_t* error) override;
  bool Read(uint64_t offset, void* buffer, uint32_t size, uint32_t* error) override;

  // Appends a journal record (its USN is its position in the journal).
  void Record(uint32_t reason, const FakeEntry& entry);
  int64_t NextUsn() const { return firstUsn + static_cast<int64_t>(journal.size()); }

  std::vector<FakeEntry> entries;
  // Records for FSCTL_GET_NTFS_FILE_RECORD by record number; as the driver does, a number
  // without a record answers with the nearest one below it.
  std::map<uint64_t, FakeDetails> details;
  uint32_t enumerationBatch = UINT32_MAX;  // records per FSCTL_ENUM_USN_DATA answer
  Journal journalState;
  uint64_t journalId = 0x1122334455667788;
  int64_t firstUsn = 0x100;
  std::vector<uint8_t> journal;
  uint32_t readError = 0;  // when set, FSCTL_READ_USN_JOURNAL fails with it

  // What was asked.
  std::vector<uint32_t> calls;
  int reads = 0;
  int deletes = 0;
  int creates = 0;
  int64_t highUsn = 0;  // of the last enumeration
  CREATE_USN_JOURNAL_DATA created{};
  DELETE_USN_JOURNAL_DATA deleted{};

 private:
  bool Answer(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
              uint32_t* returned, uint32_t* error);

  std::mutex m_lock;
};

}  // namespace drawfind::test
