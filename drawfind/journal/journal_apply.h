// Applying change journal records to the directory database: the decision by reason bits,
// adding and removing folders and files in sorted place, the rename memory that carries a
// renamed folder's children over to its new record, and telling the window when a change
// concerns what it shows.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "drawfind/database/database.h"

namespace drawfind {

// What the search window does for the monitor. Called on the thread that applies records,
// while it holds the database lock: the window thread must never wait for that lock, so the
// requests are posted, never sent.
class CJournalView {
 public:
  virtual ~CJournalView() = default;
  // Whether a change of a folder (or a file, with its extension) concerns what the window
  // searches for.
  virtual bool ChangeConcernsQuery(bool folder, const char16_t* name, size_t length) = 0;
  // Asks the window to search again.
  virtual void PostSearch() = 0;
  // Asks the window to redraw rows 0 to 100 of the result list (shown paths changed).
  virtual void PostRedraw() = 0;
};

enum class JournalAction {
  kNothing,
  kAdd,            // created and closed
  kAddRenamed,     // the new name of a rename, closed
  kRemoveRenamed,  // the old name of a rename: a folder is remembered for its new name
  kRemove,         // deleted and closed
};

// The first matching row of the decision table for a record's reason bits.
JournalAction DecideJournalAction(uint32_t reason);

class CJournalApplier {
 public:
  // `view` may be null (no window: the command-line tool, tests).
  CJournalApplier(CDatabase* database, CJournalView* view);

  // Applies one record of volume `slot`; true when the database changed. Takes the list locks
  // it needs; the caller holds the database lock (or is alone, as the catch-up is).
  bool ApplyRecord(uint32_t slot, uint32_t attributes, uint32_t reason, uint64_t fileReference,
                   uint64_t parentReference, const char16_t* name, uint32_t nameUnits);

  // The window took the posted request: the next change may post another. Until then changes
  // post nothing, so a burst of changes makes one search (and one redraw), not one each.
  void SearchTaken() { m_searchPending = false; }
  void RedrawTaken() { m_redrawPending = false; }

  // Applies every record of one FSCTL_READ_USN_JOURNAL output (the 8-byte USN to continue
  // from, then USN_RECORD_V2 records), stopping at the first record that is cut short or
  // reaches past the buffer. False when the output is shorter than 8 bytes.
  bool ApplyBuffer(uint32_t slot, const uint8_t* buffer, uint32_t bytes, int64_t* nextUsn);

 private:
  bool AddFolder(uint32_t slot, uint32_t number, uint32_t parentNumber, const uint8_t* packed,
                 uint32_t length, bool nonAscii, bool renamed);
  bool RemoveFolder(uint32_t slot, uint32_t number, const uint8_t* packed, uint32_t length,
                    bool nonAscii, bool renamed);
  bool AddFile(uint32_t slot, uint32_t number, uint32_t parentNumber, const char16_t* name,
               uint32_t nameUnits);
  bool RemoveFile(uint32_t number, const char16_t* name, uint32_t nameUnits);
  // Every folder and file whose parent is `from` gets `to` (folder list lock held).
  void Reparent(uint32_t from, uint32_t to);
  void TellView(bool folder, const char16_t* name, uint32_t nameUnits);
  void RequestRedraw();

  CDatabase* m_database;
  CJournalView* m_view;
  // Per volume, the folder record (pool reference) most recently taken out by a rename's old
  // name: a rename split over two reads of one volume must not meet another volume's.
  uint32_t m_renamedFolder[kVolumeSlots];
  std::atomic<bool> m_searchPending{false};
  std::atomic<bool> m_redrawPending{false};
};

}  // namespace drawfind
