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

class CReader {
 public:
  explicit CReader(const std::string& bytes) : bytes_(bytes) {}
  template <class T>
  bool Get(T* value) {
    return GetBytes(value, sizeof(T));
  }
  bool GetBytes(void* data, size_t size) {
    if (size > bytes_.size() - at_) return false;
    if (size > 0) std::memcpy(data, bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  size_t Left() const { return bytes_.size() - at_; }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

// Depth of each record below the root, so that folders are created before what they hold and
// emptied before they go.
std::unordered_map<uint64_t, int> Depths(const std::vector<CFileEntry>& entries) {
  std::unordered_map<uint64_t, uint64_t> parents;
  for (const CFileEntry& entry : entries) {
    parents[entry.recordNumber] = entry.parentReference & kFileReferenceRecordMask;
  }
  std::unordered_map<uint64_t, int> depths;
  for (const CFileEntry& entry : entries) {
    int depth = 0;
    uint64_t at = entry.recordNumber;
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

void CUsnJournal::Create(uint64_t maximumSize, uint64_t allocationDelta, uint64_t now) {
  maximumSize_ = maximumSize ? maximumSize : kDefaultMaximumSize;
  allocationDelta_ = allocationDelta ? allocationDelta : kDefaultAllocationDelta;
  if (state_ == State::kActive) {
    Trim();
    return;
  }
  id_ = std::max(now, lastId_ + 1);
  lastId_ = id_;
  state_ = State::kActive;
  firstUsn_ = 0;
  nextUsn_ = 0;
  records_.clear();
}

void CUsnJournal::BeginDelete() {
  state_ = State::kDeleting;
  records_.clear();
  snapshot_.clear();
  hasSnapshot_ = false;
}

void CUsnJournal::FinishDelete() {
  state_ = State::kNone;
}

void CUsnJournal::TakeSnapshot(std::vector<CFileEntry> entries, const CFileStamp& stamp) {
  snapshot_ = std::move(entries);
  imageStamp_ = stamp;
  hasSnapshot_ = true;
}

void CUsnJournal::Append(const CFileEntry& entry, uint32_t reason, int64_t timeStamp) {
  uint32_t nameBytes = static_cast<uint32_t>(entry.name.size() * 2);
  uint32_t length = UsnRecordLength(nameBytes);
  USN_RECORD_V2 head = {};
  head.RecordLength = length;
  head.MajorVersion = 2;
  head.FileReferenceNumber = entry.recordNumber | (static_cast<uint64_t>(entry.sequence) << 48);
  head.ParentFileReferenceNumber = entry.parentReference;
  head.Usn = nextUsn_;
  head.TimeStamp = timeStamp;
  head.Reason = reason;
  head.SecurityId = entry.securityId;
  head.FileAttributes = entry.attributes;
  head.FileNameLength = static_cast<uint16_t>(nameBytes);
  head.FileNameOffset = kUsnRecordNameOffset;
  size_t at = records_.size();
  records_.resize(at + length, 0);
  std::memcpy(records_.data() + at, &head, kUsnRecordNameOffset);
  std::memcpy(records_.data() + at + kUsnRecordNameOffset, entry.name.data(), nameBytes);
  nextUsn_ += length;
}

void CUsnJournal::Trim() {
  // NTFS purges from the front once the journal outgrows its maximum by the allocation delta.
  if (records_.size() <= maximumSize_ + allocationDelta_) return;
  size_t drop = 0;
  while (records_.size() - drop > maximumSize_) {
    uint32_t length;
    std::memcpy(&length, records_.data() + drop, 4);
    drop += length;
  }
  records_.erase(records_.begin(), records_.begin() + static_cast<ptrdiff_t>(drop));
  firstUsn_ += static_cast<int64_t>(drop);
}

void CUsnJournal::RecordChanges(std::vector<CFileEntry> entries, const CFileStamp& stamp,
                                int64_t timeStamp) {
  std::unordered_map<uint64_t, const CFileEntry*> before;
  for (const CFileEntry& entry : snapshot_) before[entry.recordNumber] = &entry;
  std::unordered_map<uint64_t, const CFileEntry*> after;
  for (const CFileEntry& entry : entries) after[entry.recordNumber] = &entry;
  std::unordered_map<uint64_t, int> depthBefore = Depths(snapshot_);
  std::unordered_map<uint64_t, int> depthAfter = Depths(entries);

  std::vector<const CFileEntry*> deleted;
  std::vector<const CFileEntry*> created;
  std::vector<std::pair<const CFileEntry*, const CFileEntry*>> renamed;
  for (const CFileEntry& old : snapshot_) {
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
    return depthBefore[a->recordNumber] > depthBefore[b->recordNumber];
  });
  std::stable_sort(created.begin(), created.end(), [&](const CFileEntry* a, const CFileEntry* b) {
    return depthAfter[a->recordNumber] < depthAfter[b->recordNumber];
  });
  std::stable_sort(renamed.begin(), renamed.end(), [&](const auto& a, const auto& b) {
    return depthAfter[a.second->recordNumber] < depthAfter[b.second->recordNumber];
  });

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
  Trim();
  TakeSnapshot(std::move(entries), stamp);
}

std::string CUsnJournal::Serialize() const {
  CWriter out;
  out.PutBytes(kSidecarMagic, sizeof(kSidecarMagic));
  out.Put(static_cast<uint32_t>(state_));
  out.Put(id_);
  out.Put(lastId_);
  out.Put(firstUsn_);
  out.Put(nextUsn_);
  out.Put(maximumSize_);
  out.Put(allocationDelta_);
  out.Put(static_cast<uint8_t>(hasSnapshot_));
  out.Put(imageStamp_.size);
  out.Put(imageStamp_.modified);
  out.Put(static_cast<uint64_t>(snapshot_.size()));
  for (const CFileEntry& entry : snapshot_) {
    out.Put(entry.recordNumber);
    out.Put(entry.sequence);
    out.Put(entry.parentReference);
    out.Put(entry.attributes);
    out.Put(entry.securityId);
    out.Put(static_cast<uint16_t>(entry.name.size()));
    out.PutBytes(entry.name.data(), entry.name.size() * 2);
  }
  out.Put(static_cast<uint64_t>(records_.size()));
  out.PutBytes(records_.data(), records_.size());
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
      !in.Get(&state) || state > static_cast<uint32_t>(State::kDeleting) || !in.Get(&read.id_) ||
      !in.Get(&read.lastId_) || !in.Get(&read.firstUsn_) || !in.Get(&read.nextUsn_) ||
      !in.Get(&read.maximumSize_) || !in.Get(&read.allocationDelta_) || !in.Get(&hasSnapshot) ||
      !in.Get(&read.imageStamp_.size) || !in.Get(&read.imageStamp_.modified) || !in.Get(&count)) {
    return false;
  }
  if (hasSnapshot > 1) return false;
  read.state_ = static_cast<State>(state);
  read.hasSnapshot_ = hasSnapshot != 0;
  // Each entry takes at least 28 bytes, which bounds the count before anything is reserved.
  if (count > in.Left() / 28) return false;
  read.snapshot_.resize(count);
  for (CFileEntry& entry : read.snapshot_) {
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
  if (!in.Get(&recordBytes) || recordBytes != in.Left()) return false;
  read.records_.resize(recordBytes);
  if (!in.GetBytes(read.records_.data(), recordBytes)) return false;
  if (read.firstUsn_ < 0 || read.nextUsn_ < read.firstUsn_ ||
      static_cast<uint64_t>(read.nextUsn_) - static_cast<uint64_t>(read.firstUsn_) != recordBytes) {
    return false;
  }
  // Every record whole, at the USN its position gives, its name inside it.
  for (size_t at = 0; at < read.records_.size();) {
    USN_RECORD_V2 head;
    if (read.records_.size() - at < kUsnRecordNameOffset) return false;
    std::memcpy(&head, read.records_.data() + at, kUsnRecordNameOffset);
    if (head.RecordLength != UsnRecordLength(head.FileNameLength) ||
        head.RecordLength > read.records_.size() - at ||
        head.Usn != read.firstUsn_ + static_cast<int64_t>(at)) {
      return false;
    }
    at += head.RecordLength;
  }
  *this = std::move(read);
  return true;
}

}  // namespace drawfind
