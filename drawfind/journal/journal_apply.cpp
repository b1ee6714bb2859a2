/*
 * Turns change journal records into edits of the directory database. ApplyBuffer walks the records
 * of one read and passes each to ApplyRecord. ApplyRecord picks an action from the reason bits,
 * then sends folders to AddFolder or RemoveFolder and files to AddFile or RemoveFile. Folder edits
 * hold the folder list lock and keep the record map and the sorted folder list in step, while file
 * edits hold the file list lock and look up extension ids. A folder rename arrives as an old-name
 * record and then a new-name record: the first stores the removed record per volume, and the
 * second moves that record's children to the new one.
 */
#include "drawfind/journal/journal_apply.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "drawfind/database/packed_name.h"
#include "drawfind/volume/ntfs_control.h"

namespace drawfind {

namespace {

// Short aliases for the reason bits that the decision table tests.
constexpr uint32_t kCreate = kUsnReasonFileCreate, kDelete = kUsnReasonFileDelete;
constexpr uint32_t kOld = kUsnReasonRenameOldName, kNew = kUsnReasonRenameNewName;
constexpr uint32_t kClose = kUsnReasonClose;
// The scan keeps no names longer than NTFS allows.
constexpr uint32_t kMaxNameUnits = 255;

// True only when every bit of `bits` is set, so Has(create|close, create|delete) is false.
bool Has(uint32_t reason, uint32_t bits) {
  return (reason & bits) == bits;
}

// Files the scan does not index (system and temporary names) are not added either.
bool IndexedFileName(const char16_t* name) {
  // Only the first unit is tested, so "$Log.txt" is left out while "a$b" is kept.
  return name[0] != u'!' && name[0] != u'$' && name[0] != u'%' && name[0] != u'#';
}

}  // namespace

// Rows are tried in order and the first match wins. Old-name|close fails the first three rows and
// gives kRemoveRenamed. New-name|delete|close fails row three for the delete and row four for
// lacking the old name, so it gives kRemove. A lone create without a close gives kNothing.
JournalAction DecideJournalAction(uint32_t reason) {
  if (Has(reason, kCreate | kClose) && !(reason & kDelete)) return JournalAction::kAdd;
  // Created and deleted within one open, so there is nothing to add or remove.
  if (Has(reason, kCreate | kDelete | kClose)) return JournalAction::kNothing;
  // Renamed and then deleted before the close: the new name never existed for long enough to
  // be added; the row of deleted items below takes it.
  if (Has(reason, kNew | kClose) && !(reason & kDelete)) return JournalAction::kAddRenamed;
  // An old-name record without a create takes this row whether it is closed or not, so the memory
  // is filled before its new name comes.
  if ((reason & kOld) && !(reason & kCreate)) return JournalAction::kRemoveRenamed;
  if (Has(reason, kDelete | kClose) && !(reason & kCreate)) return JournalAction::kRemove;
  return JournalAction::kNothing;
}

CJournalApplier::CJournalApplier(CDatabase* database, CJournalView* view)
    : m_database(database), m_view(view) {
  // kNullRef means no rename is waiting in that slot; AddFolder swaps the entry back to kNullRef
  // once it is used.
  for (uint32_t& folder : m_renamedFolder) folder = kNullRef;
}

bool CJournalApplier::ApplyRecord(uint32_t slot, uint32_t attributes, uint32_t reason,
                                  uint64_t fileReference, uint64_t parentReference,
                                  const char16_t* name, uint32_t nameUnits) {
  JournalAction action = DecideJournalAction(reason);
  // Only the record-number part of each reference is kept. Wider numbers are refused below because
  // they are cast to 32 bits and joined with the slot by MakeKey.
  uint64_t number64 = fileReference & kFileReferenceRecordMask;
  uint64_t parent64 = parentReference & kFileReferenceRecordMask;
  // Records the scan could not have kept are not kept now either.
  if (action == JournalAction::kNothing || slot >= kVolumeSlots || nameUnits == 0 ||
      nameUnits > kMaxNameUnits || number64 > kRecordNumberMask || parent64 > kRecordNumberMask) {
    return false;
  }
  uint32_t number = static_cast<uint32_t>(number64), parent = static_cast<uint32_t>(parent64);
  bool folder = (attributes & kFileAttributeDirectory) != 0;
  bool changed = false;
  if (folder) {
    uint8_t packed[kMaxPackedName];
    // Folders keep the whole name. The name counts as non-ASCII when its encoding takes more bytes
    // than it has units, for example 6 bytes for 5 units.
    uint32_t length = static_cast<uint32_t>(EncodeName(name, nameUnits, packed));
    bool nonAscii = length > nameUnits;
    // Both adding actions go to AddFolder. kRemove and kRemoveRenamed fall to the default, and the
    // renamed flag tells the helper whether to use or to fill the rename memory.
    switch (action) {
      case JournalAction::kAdd:
      case JournalAction::kAddRenamed:
        changed = AddFolder(slot, number, parent, packed, length, nonAscii,
                            action == JournalAction::kAddRenamed);
        break;
      default:
        changed = RemoveFolder(slot, number, packed, length, nonAscii,
                               action == JournalAction::kRemoveRenamed);
        break;
    }
  } else if (action == JournalAction::kAdd || action == JournalAction::kAddRenamed) {
    changed = AddFile(slot, number, parent, name, nameUnits);
  } else {
    // Both removing actions end here for files: files have no rename memory, so a renamed file's
    // new name is added as a fresh record.
    changed = RemoveFile(number, name, nameUnits);
  }
  // Only a real change may ask the window to search again.
  if (changed) TellView(folder, name, nameUnits);
  return changed;
}

bool CJournalApplier::ApplyBuffer(uint32_t slot, const uint8_t* buffer, uint32_t bytes,
                                  int64_t* nextUsn) {
  // The output starts with the 8-byte USN to continue from; fewer bytes leave *nextUsn untouched.
  if (bytes < 8) return false;
  std::memcpy(nextUsn, buffer, 8);
  // One buffer is reused for every name. Longer names are skipped before the copy, so it never
  // receives more than kMaxNameUnits units.
  char16_t name[kMaxNameUnits];
  // The checks below keep offset at or below bytes, so this subtraction never wraps.
  for (uint32_t offset = 8; bytes - offset >= kUsnRecordNameOffset;) {
    const uint8_t* r = buffer + offset;
    USN_RECORD_V2 head;
    // The head is copied out rather than read in place, so the byte buffer needs no alignment.
    std::memcpy(&head, r, kUsnRecordNameOffset);
    // The walk stops at a length too short for the head, at a record reaching past the output, or
    // at a record too short for its own name.
    if (head.RecordLength < kUsnRecordNameOffset || head.RecordLength > bytes - offset ||
        kUsnRecordNameOffset + head.FileNameLength > head.RecordLength) {
      break;
    }
    uint32_t units = head.FileNameLength / 2;
    // Other record versions, and names too long to index, are stepped over by their length without
    // being applied.
    if (head.MajorVersion == 2 && units <= kMaxNameUnits) {
      std::memcpy(name, r + kUsnRecordNameOffset, units * 2);
      // A record that changes nothing does not end the walk.
      ApplyRecord(slot, head.FileAttributes, head.Reason, head.FileReferenceNumber,
                  head.ParentFileReferenceNumber, name, units);
    }
    offset += head.RecordLength;
  }
  return true;
}

bool CJournalApplier::AddFolder(uint32_t slot, uint32_t number, uint32_t parentNumber,
                                const uint8_t* packed, uint32_t length, bool nonAscii,
                                bool renamed) {
  // A folder cannot lie in itself; such a record would make a parent loop.
  // The rename memory serves the one new name that follows its old name, added or not.
  uint32_t remembered = renamed ? std::exchange(m_renamedFolder[slot], kNullRef) : kNullRef;
  if (number == parentNumber) return false;
  CRecordMap& map = m_database->map();
  // Taken before the map is read and held to the end, so the lock covers the map, the sorted list
  // and Reparent.
  std::lock_guard<std::recursive_mutex> folderLock(m_database->folders().lock());
  MapEntry* parent = map.Find(MakeKey(slot, parentNumber));
  // A parent missing from the map, or mapped to no record, gives no parent reference to write, so
  // the folder is left out.
  if (!parent || parent->value == kNullRef) return false;
  uint32_t parentRef = parent->value;
  uint32_t reference;
  uint8_t* record = m_database->folderPool().Allocate(FolderRecord::Size(length), &reference);
  // A failed allocation ends the add before the map or the list is touched.
  if (!record) return false;
  uint32_t key = MakeKey(slot, number);
  FolderRecord::Write(record, key, parentRef, packed, length, nonAscii);
  // A folder the database still holds under this key is replaced, so that it is never
  // listed twice; its children move over as a renamed folder's do.
  MapEntry* existing = map.Find(key);
  uint32_t replaced = existing ? existing->value : kNullRef;
  // Taken out of the sorted list while its reference is still known, before the map entry is
  // replaced.
  if (replaced != kNullRef) m_database->folders().Remove(m_database->Folder(replaced));
  if (!map.InsertOrReplace(key, reference) || !m_database->folders().Insert(record)) return false;
  // A replaced record wins over the rename memory. If key 7 still maps to reference 40 and the
  // memory holds 55, the children of 40 move and those of 55 stay.
  uint32_t moveFrom = replaced != kNullRef ? replaced : remembered;
  if (moveFrom != kNullRef) Reparent(moveFrom, reference);
  // A rename changes paths that are already shown, so visible rows are redrawn even when no search
  // is posted.
  if (renamed) RequestRedraw();
  return true;
}

bool CJournalApplier::RemoveFolder(uint32_t slot, uint32_t number, const uint8_t* packed,
                                   uint32_t length, bool nonAscii, bool renamed) {
  uint32_t key = MakeKey(slot, number);
  CRecordMap& map = m_database->map();
  std::lock_guard<std::recursive_mutex> folderLock(m_database->folders().lock());
  MapEntry* entry = map.Find(key);
  uint32_t old = entry ? entry->value : kNullRef;
  // The key leaves the map whether or not it held a record.
  map.Remove(key);
  bool removed;
  if (old != kNullRef) {
    // The map's record is the folder, whatever name the journal gives it.
    removed = m_database->folders().Remove(m_database->Folder(old));
  } else {
    // The probe is sized for the longest packed name; it is only compared and never inserted.
    uint8_t probe[FolderRecord::Size(kMaxPackedName)];
    FolderRecord::Write(probe, key, kNullRef, packed, length, nonAscii);
    // With no map record, the list is searched by the journal's key and name.
    removed = m_database->folders().Remove(probe);
  }
  // When the map had no record, this stores kNullRef, which clears an older memory so a later new
  // name cannot move the wrong children.
  if (renamed) m_renamedFolder[slot] = old;
  // A mapped folder counts as a change even if the list no longer held it, because its map entry
  // is gone.
  return removed || old != kNullRef;
}

bool CJournalApplier::AddFile(uint32_t slot, uint32_t number, uint32_t parentNumber,
                              const char16_t* name, uint32_t nameUnits) {
  // Checked before any lock or extension lookup, so skipped names add no extension.
  if (!IndexedFileName(name)) return false;
  // Only the base before the extension is packed; the extension is kept as an id in the extension
  // table.
  NameSplit split = SplitExtension(name, nameUnits);
  uint8_t packed[kMaxPackedName];
  uint32_t length = static_cast<uint32_t>(EncodeName(name, split.baseLength, packed));
  CNameList& files = m_database->files();
  std::lock_guard<std::recursive_mutex> fileLock(files.lock());
  uint32_t extId = kNoExtension;
  if (split.hasExtension) {
    // Under the file list lock: the file comparator of a search reads the extension texts.
    char16_t ext[kMaxNameUnits];
    uint32_t extLength = nameUnits - split.extStart;
    std::memcpy(ext, name + split.extStart, extLength * sizeof(char16_t));
    // FindOrAdd may grow the table; a negative id means it did not, and the file is not added.
    int32_t id = m_database->exts().FindOrAdd(ext, extLength);
    if (id < 0) return false;
    extId = static_cast<uint32_t>(id);
  }
  // The parent is found in the same map that folders use, keyed by slot and the parent's record
  // number.
  MapEntry* parent = m_database->map().Find(MakeKey(slot, parentNumber));
  if (!parent || parent->value == kNullRef) return false;
  uint8_t* record = m_database->filePool().Allocate(FileRecord::Size(length, extId));
  if (!record) return false;
  FileRecord::Write(record, number, parent->value, packed, length, length > split.baseLength,
                    extId);
  // The same file (name and record number) is never listed twice.
  files.Remove(record);
  return files.Insert(record);
}

bool CJournalApplier::RemoveFile(uint32_t number, const char16_t* name, uint32_t nameUnits) {
  // The probe is built from the record number, the packed base name and the extension id.
  NameSplit split = SplitExtension(name, nameUnits);
  uint32_t extId = kNoExtension;
  CNameList& files = m_database->files();
  std::lock_guard<std::recursive_mutex> fileLock(files.lock());
  if (split.hasExtension) {
    char16_t ext[kMaxNameUnits];
    uint32_t extLength = nameUnits - split.extStart;
    std::memcpy(ext, name + split.extStart, extLength * sizeof(char16_t));
    // Find, not FindOrAdd, so a removal never adds an extension.
    int32_t id = m_database->exts().Find(ext, extLength);
    // An extension nobody has cannot be on a listed file.
    if (id < 0) return false;
    extId = static_cast<uint32_t>(id);
  }
  uint8_t packed[kMaxPackedName];
  uint32_t length = static_cast<uint32_t>(EncodeName(name, split.baseLength, packed));
  uint8_t probe[FileRecord::Size(kMaxPackedName, 0)];
  FileRecord::Write(probe, number, kNullRef, packed, length, length > split.baseLength, extId);
  // True only when a listed record matched the probe.
  return files.Remove(probe);
}

void CJournalApplier::Reparent(uint32_t from, uint32_t to) {
  // Every folder and then every file is visited, so one reparent is a pass over the whole
  // database.
  m_database->folders().ForEach([&](uint8_t* folder) {
    if (FolderRecord::Parent(folder) == from) FolderRecord::SetParent(folder, to);
  });
  // The file list has its own lock; the folder list lock is already held by AddFolder.
  std::lock_guard<std::recursive_mutex> fileLock(m_database->files().lock());
  m_database->files().ForEach([&](uint8_t* file) {
    if (FileRecord::Parent(file) == from) FileRecord::SetParent(file, to);
  });
}

void CJournalApplier::TellView(bool folder, const char16_t* name, uint32_t nameUnits) {
  // With no view, or a change outside the query, nothing is posted.
  if (!m_view || !m_view->ChangeConcernsQuery(folder, name, nameUnits)) return;
  // exchange returns the earlier flag, so only the first change after SearchTaken posts: ten
  // matching adds in one buffer post one search.
  if (!m_searchPending.exchange(true)) m_view->PostSearch();
}

void CJournalApplier::RequestRedraw() {
  // The same scheme for redraws, which RedrawTaken resets.
  if (m_view && !m_redrawPending.exchange(true)) m_view->PostRedraw();
}

}  // namespace drawfind
