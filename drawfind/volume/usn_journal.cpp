/*
 * Keeps an emulated NTFS change journal for an image volume. Create, BeginDelete and FinishDelete
 * move it between states, TakeSnapshot stores a file table, and RecordChanges compares a new table
 * against that snapshot, appends USN_RECORD_V2 records through Append, purges through Trim and
 * then keeps the new table as the snapshot. Records live in one byte vector whose first byte sits
 * at m_firstUsn, so a record's USN is m_firstUsn plus its offset in the vector. Serialize and
 * Deserialize turn the whole state into sidecar bytes and back through CWriter and CReader, and
 * both must keep the same field order.
 */
#include "drawfind/volume/usn_journal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "drawfind/volume/ntfs_control.h"

namespace drawfind {
namespace {

constexpr char kSidecarMagic[8] = {'D', 'F', 'U', 'S', 'N', 'J', '0', '1'};
constexpr uint64_t kDefaultMaximumSize = 0x2000000;
constexpr uint64_t kDefaultAllocationDelta = 0x400000;
// Parent chains deeper than this are treated as broken (a cycle in a damaged image).
constexpr int kDepthLimit = 4096;

// Appends each value's raw in-memory bytes, so the sidecar uses the host byte order and the sizes
// of the field types as declared.
class CWriter {
 public:
  template <class T>
  void Put(T value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof(T));
  }
  void PutBytes(const void* data, size_t size) {
    if (size > 0) bytes.append(static_cast<const char*>(data), size);
  }
  std::string bytes;
};

// Holds a reference to the input string, which must outlive the reader. A read that needs more
// bytes than are left fails without moving m_at, so m_at never passes the end and Left never
// underflows.
class CReader {
 public:
  explicit CReader(const std::string& bytes) : m_bytes(bytes) {}
  template <class T>
  bool Get(T* value) {
    return GetBytes(value, sizeof(T));
  }
  bool GetBytes(void* data, size_t size) {
    if (size > m_bytes.size() - m_at) return false;
    if (size > 0) std::memcpy(data, m_bytes.data() + m_at, size);
    m_at += size;
    return true;
  }
  size_t Left() const { return m_bytes.size() - m_at; }

 private:
  const std::string& m_bytes;
  size_t m_at = 0;
};

// Depth of each record below the root, so that folders are created before what they hold and
// emptied before they go.
std::unordered_map<uint64_t, int> Depths(const std::vector<CFileEntry>& entries) {
  // Parent references are masked down to record numbers. A walk ends when a parent is not among
  // the entries, so an absent root still ends every chain.
  std::unordered_map<uint64_t, uint64_t> parents;
  for (const CFileEntry& entry : entries) {
    parents[entry.recordNumber] = entry.parentReference & kFileReferenceRecordMask;
  }
  std::unordered_map<uint64_t, int> depths;
  for (const CFileEntry& entry : entries) {
    int depth = 0;
    uint64_t at = entry.recordNumber;
    // Counts steps up until the parent is unknown, a record is its own parent, or the limit is
    // reached. Example: entries 64 (parent 5) and 65 (parent 64), with 5 absent, give 64 depth 1
    // and 65 depth 2. A cycle such as 70 and 71 pointing at each other stops at 4096.
    while (depth < kDepthLimit) {
      auto parent = parents.find(at);
      if (parent == parents.end() || parent->second == at) break;
      at = parent->second;
      ++depth;
    }
    depths[entry.recordNumber] = depth;
  }
  return depths;
}

}  // namespace

// Zero sizes fall back to the defaults. An active journal keeps its id and records, and Trim
// applies the new sizes at once. Otherwise the new id is max(now, m_lastId + 1), for example last
// id 500 and now 400 give 501, and USNs restart at 0. The snapshot is left as it is.
void CUsnJournal::Create(uint64_t maximumSize, uint64_t allocationDelta, uint64_t now) {
  m_maximumSize = maximumSize ? maximumSize : kDefaultMaximumSize;
  m_allocationDelta = allocationDelta ? allocationDelta : kDefaultAllocationDelta;
  if (m_state == State::kActive) {
    Trim();
    return;
  }
  m_id = std::max(now, m_lastId + 1);
  m_lastId = m_id;
  m_state = State::kActive;
  m_firstUsn = 0;
  m_nextUsn = 0;
  m_records.clear();
}

// Clears the records and the snapshot, but m_lastId is kept, so the next Create still gets a
// larger id.
void CUsnJournal::BeginDelete() {
  m_state = State::kDeleting;
  m_records.clear();
  m_snapshot.clear();
  m_hasSnapshot = false;
}

void CUsnJournal::FinishDelete() {
  m_state = State::kNone;
}

void CUsnJournal::TakeSnapshot(std::vector<CFileEntry> entries, const CFileStamp& stamp) {
  m_snapshot = std::move(entries);
  m_imageStamp = stamp;
  m_hasSnapshot = true;
}

// The file reference puts the sequence in the top 16 bits above the record number. Only the header
// up to the name offset is copied; any bytes between the name and RecordLength stay zero from the
// resize. The record takes the current m_nextUsn, which then grows by the record's length, so each
// USN is the record's byte position.
void CUsnJournal::Append(const CFileEntry& entry, uint32_t reason, int64_t timeStamp) {
  uint32_t nameBytes = static_cast<uint32_t>(entry.name.size() * 2);
  uint32_t length = UsnRecordLength(nameBytes);
  USN_RECORD_V2 head = {};
  head.RecordLength = length;
  head.MajorVersion = 2;
  head.FileReferenceNumber = entry.recordNumber | (static_cast<uint64_t>(entry.sequence) << 48);
  head.ParentFileReferenceNumber = entry.parentReference;
  head.Usn = m_nextUsn;
  head.TimeStamp = timeStamp;
  head.Reason = reason;
  head.SecurityId = entry.securityId;
  head.FileAttributes = entry.attributes;
  head.FileNameLength = static_cast<uint16_t>(nameBytes);
  head.FileNameOffset = kUsnRecordNameOffset;
  size_t at = m_records.size();
  m_records.resize(at + length, 0);
  std::memcpy(m_records.data() + at, &head, kUsnRecordNameOffset);
  std::memcpy(m_records.data() + at + kUsnRecordNameOffset, entry.name.data(), nameBytes);
  m_nextUsn += length;
}

// Example: with a maximum of 640 and a delta of 128, nothing is dropped until more than 768 bytes
// are held. Whole records are then dropped from the front, each length read from the record's
// first 4 bytes, until at most 640 remain. m_firstUsn moves by the dropped bytes, so m_nextUsn -
// m_firstUsn still equals m_records.size().
void CUsnJournal::Trim() {
  // NTFS purges from the front once the journal outgrows its maximum by the allocation delta.
  if (m_records.size() <= m_maximumSize + m_allocationDelta) return;
  size_t drop = 0;
  while (m_records.size() - drop > m_maximumSize) {
    uint32_t length;
    std::memcpy(&length, m_records.data() + drop, 4);
    drop += length;
  }
  m_records.erase(m_records.begin(), m_records.begin() + static_cast<ptrdiff_t>(drop));
  m_firstUsn += static_cast<int64_t>(drop);
}

void CUsnJournal::RecordChanges(std::vector<CFileEntry> entries, const CFileStamp& stamp,
                                int64_t timeStamp) {
  // These maps hold pointers into m_snapshot and entries, which must stay in place until the
  // appends are done; that is why TakeSnapshot, which replaces m_snapshot, comes last. With
  // duplicate record numbers, the later entry wins in the maps.
  std::unordered_map<uint64_t, const CFileEntry*> before;
  for (const CFileEntry& entry : m_snapshot) before[entry.recordNumber] = &entry;
  std::unordered_map<uint64_t, const CFileEntry*> after;
  for (const CFileEntry& entry : entries) after[entry.recordNumber] = &entry;
  std::unordered_map<uint64_t, int> depthBefore = Depths(m_snapshot);
  std::unordered_map<uint64_t, int> depthAfter = Depths(entries);

  std::vector<const CFileEntry*> deleted;
  std::vector<const CFileEntry*> created;
  std::vector<std::pair<const CFileEntry*, const CFileEntry*>> renamed;
  // A changed sequence means the record was reused, so it counts as deleted here and as created
  // below, rather than as a rename.
  for (const CFileEntry& old : m_snapshot) {
    auto now = after.find(old.recordNumber);
    if (now == after.end() || now->second->sequence != old.sequence) deleted.push_back(&old);
  }
  for (const CFileEntry& now : entries) {
    auto old = before.find(now.recordNumber);
    if (old == before.end() || old->second->sequence != now.sequence) {
      created.push_back(&now);
    } else if (old->second->name != now.name ||
               (old->second->parentReference & kFileReferenceRecordMask) !=
                   (now.parentReference & kFileReferenceRecordMask)) {
      renamed.emplace_back(old->second, &now);
    }
  }
  // Deepest deletions first; creations and renames parents first, so that a reader applying
  // the records in order always finds the parent folder it needs.
  std::stable_sort(deleted.begin(), deleted.end(), [&](const CFileEntry* a, const CFileEntry* b) {
    // stable_sort keeps record-number order within one depth. Every record already has a depth
    // from Depths, so operator[] finds it and adds nothing.
    return depthBefore[a->recordNumber] > depthBefore[b->recordNumber];
  });
  std::stable_sort(created.begin(), created.end(), [&](const CFileEntry* a, const CFileEntry* b) {
    return depthAfter[a->recordNumber] < depthAfter[b->recordNumber];
  });
  std::stable_sort(renamed.begin(), renamed.end(), [&](const auto& a, const auto& b) {
    return depthAfter[a.second->recordNumber] < depthAfter[b.second->recordNumber];
  });

  // Deletions come first, then creations with two records each, then renames with three. The reuse
  // test expects 1 + 2 + 2 = 5 records.
  for (const CFileEntry* entry : deleted) {
    Append(*entry, kUsnReasonFileDelete | kUsnReasonClose, timeStamp);
  }
  for (const CFileEntry* entry : created) {
    Append(*entry, kUsnReasonFileCreate, timeStamp);
    Append(*entry, kUsnReasonFileCreate | kUsnReasonClose, timeStamp);
  }
  for (const auto& [old, now] : renamed) {
    Append(*old, kUsnReasonRenameOldName, timeStamp);
    Append(*now, kUsnReasonRenameNewName, timeStamp);
    Append(*now, kUsnReasonRenameNewName | kUsnReasonClose, timeStamp);
  }
  // Trim runs once, after all appends, so one call can purge the front of its own new records.
  Trim();
  TakeSnapshot(std::move(entries), stamp);
}

// The field order is fixed: magic, state, ids, USNs, sizes, a one-byte snapshot flag, the stamp,
// the entry count, each entry with its name length in UTF-16 units, then the record byte count and
// the records. Deserialize reads in exactly this order.
std::string CUsnJournal::Serialize() const {
  CWriter out;
  out.PutBytes(kSidecarMagic, sizeof(kSidecarMagic));
  out.Put(static_cast<uint32_t>(m_state));
  out.Put(m_id);
  out.Put(m_lastId);
  out.Put(m_firstUsn);
  out.Put(m_nextUsn);
  out.Put(m_maximumSize);
  out.Put(m_allocationDelta);
  out.Put(static_cast<uint8_t>(m_hasSnapshot));
  out.Put(m_imageStamp.size);
  out.Put(m_imageStamp.modified);
  out.Put(static_cast<uint64_t>(m_snapshot.size()));
  for (const CFileEntry& entry : m_snapshot) {
    out.Put(entry.recordNumber);
    out.Put(entry.sequence);
    out.Put(entry.parentReference);
    out.Put(entry.attributes);
    out.Put(entry.securityId);
    out.Put(static_cast<uint16_t>(entry.name.size()));
    out.PutBytes(entry.name.data(), entry.name.size() * 2);
  }
  out.Put(static_cast<uint64_t>(m_records.size()));
  out.PutBytes(m_records.data(), m_records.size());
  return out.bytes;
}

bool CUsnJournal::Deserialize(const std::string& bytes) {
  *this = CUsnJournal();
  CUsnJournal read;
  CReader in(bytes);
  char magic[sizeof(kSidecarMagic)];
  uint32_t state = 0;
  uint8_t hasSnapshot = 0;
  uint64_t count = 0;
  if (!in.GetBytes(magic, sizeof(magic)) || std::memcmp(magic, kSidecarMagic, sizeof(magic)) != 0 ||
      !in.Get(&state) || state > static_cast<uint32_t>(State::kDeleting) || !in.Get(&read.m_id) ||
      !in.Get(&read.m_lastId) || !in.Get(&read.m_firstUsn) || !in.Get(&read.m_nextUsn) ||
      !in.Get(&read.m_maximumSize) || !in.Get(&read.m_allocationDelta) || !in.Get(&hasSnapshot) ||
      !in.Get(&read.m_imageStamp.size) || !in.Get(&read.m_imageStamp.modified) || !in.Get(&count)) {
    return false;
  }
  if (hasSnapshot > 1) return false;
  read.m_state = static_cast<State>(state);
  read.m_hasSnapshot = hasSnapshot != 0;
  // Each entry takes at least 28 bytes, which bounds the count before anything is reserved.
  if (count > in.Left() / 28) return false;
  read.m_snapshot.resize(count);
  for (CFileEntry& entry : read.m_snapshot) {
    uint16_t nameLength = 0;
    if (!in.Get(&entry.recordNumber) || !in.Get(&entry.sequence) ||
        !in.Get(&entry.parentReference) || !in.Get(&entry.attributes) ||
        !in.Get(&entry.securityId) || !in.Get(&nameLength)) {
      return false;
    }
    entry.name.resize(nameLength);
    if (!in.GetBytes(entry.name.data(), nameLength * 2u)) return false;
  }
  uint64_t recordBytes = 0;
  // The record byte count must use exactly the rest of the input, so a truncated or padded sidecar
  // fails here.
  if (!in.Get(&recordBytes) || recordBytes != in.Left()) return false;
  read.m_records.resize(recordBytes);
  if (!in.GetBytes(read.m_records.data(), recordBytes)) return false;
  // The USN span must match the record bytes, which keeps the invariant that Trim and Append
  // maintain.
  if (read.m_firstUsn < 0 || read.m_nextUsn < read.m_firstUsn ||
      static_cast<uint64_t>(read.m_nextUsn) - static_cast<uint64_t>(read.m_firstUsn) !=
          recordBytes) {
    return false;
  }
  // Every record whole, at the USN its position gives, its name inside it.
  for (size_t at = 0; at < read.m_records.size();) {
    USN_RECORD_V2 head;
    if (read.m_records.size() - at < kUsnRecordNameOffset) return false;
    std::memcpy(&head, read.m_records.data() + at, kUsnRecordNameOffset);
    if (head.RecordLength != UsnRecordLength(head.FileNameLength) ||
        head.RecordLength > read.m_records.size() - at ||
        head.Usn != read.m_firstUsn + static_cast<int64_t>(at)) {
      return false;
    }
    at += head.RecordLength;
  }
  *this = std::move(read);
  return true;
}

}  // namespace drawfind
