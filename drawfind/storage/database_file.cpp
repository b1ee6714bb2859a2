#include "drawfind/storage/database_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>
#include <vector>

#include "drawfind/database/packed_name.h"

namespace drawfind {

namespace {

constexpr uint32_t kPoolPage = CMemoryPool::kPageSize;
// A pool reference holds 16 bits of page index and all ones is null.
constexpr uint32_t kMaxPoolPages = 0xFFFF;

// Where a record of `size` bytes lands in a pool filled so far up to (*page, *fill).
uint32_t SimulateAllocation(uint32_t size, uint32_t* page, uint32_t* fill) {
  if (*fill + size > kPoolPage) {
    ++*page;
    *fill = 0;
  }
  uint32_t reference = *page << 16 | *fill;
  *fill += size;
  return reference;
}

uint32_t SharedPrefix(const uint8_t* a, uint32_t lengthA, const uint8_t* b, uint32_t lengthB) {
  uint32_t n = std::min(lengthA, lengthB), i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// One stored record, put together before it is appended in one piece: key or flags, parent,
// packed lengths, the S name bytes and the extension id.
class CStoredRecord {
 public:
  CStoredRecord(uint32_t first, uint32_t parent, uint32_t packedLengths) {
    Store32(m_bytes, first);
    Store32(m_bytes + 4, parent);
    m_bytes[8] = static_cast<uint8_t>(packedLengths);
    m_bytes[9] = static_cast<uint8_t>(packedLengths >> 8);
    m_bytes[10] = static_cast<uint8_t>(packedLengths >> 16);
  }
  CStoredRecord& Add(const void* bytes, uint32_t count) {
    std::memcpy(m_bytes + m_length, bytes, count);
    m_length += count;
    return *this;
  }
  void AppendTo(CWriteMgr* out) const { out->Append(m_bytes, m_length); }

 private:
  uint8_t m_bytes[11 + 1023 + 4];
  uint32_t m_length = 11;
};

// Names are short: word moves beat the start-up of a block copy. The empty asm keeps the
// compiler from turning the loop back into one.
inline void CopyBytes(uint8_t* to, const uint8_t* from, uint32_t count) {
  for (; count >= 8; count -= 8, to += 8, from += 8) {
    uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
    __asm__("" : "+r"(from));
  }
  if (count >= 4) {
    uint32_t word;
    std::memcpy(&word, from, 4);
    std::memcpy(to, &word, 4);
    to += 4, from += 4, count -= 4;
  }
  if (count >= 2) {
    uint16_t half;
    std::memcpy(&half, from, 2);
    std::memcpy(to, &half, 2);
    to += 2, from += 2, count -= 2;
  }
  if (count) *to = *from;
}

uint32_t Load24(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16;
}

}  // namespace

CUtcHour CurrentUtcHour() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto today = floor<days>(now);
  const year_month_day date{today};
  const auto hour = duration_cast<hours>(now - today).count();
  return {static_cast<uint16_t>(static_cast<int>(date.year())),
          static_cast<uint16_t>(static_cast<unsigned>(date.month())),
          static_cast<uint16_t>(static_cast<unsigned>(date.day())), static_cast<uint16_t>(hour)};
}

namespace {

// --- Saving ---------------------------------------------------------------------------------

// The folders a save writes, with the references they get in the file.
class CFolderLayout {
 public:
  explicit CFolderLayout(CDatabase& database) : m_database(database) {}

  bool Plan(CSaveCounts* counts) {
    CNameList& list = m_database.folders();
    m_records.reserve(list.Count());
    m_memoryRefs.reserve(list.Count());
    list.ForEach([&](uint8_t* folder) {
      m_records.push_back(folder);
      m_memoryRefs.push_back(MappedReference(folder));
    });
    SortByMemoryReference();
    m_state.assign(m_records.size(), kUnknown);
    for (size_t i = 0; i < m_records.size(); ++i) Resolve(i);
    // File references in list order, as a loader allocating the written folders gets them.
    m_fileRefs.assign(m_records.size(), kNullRef);
    uint32_t page = 0, fill = 0;
    m_identical = true;
    for (size_t i = 0; i < m_records.size(); ++i) {
      if (m_state[i] != kWritten) {
        m_identical = false;
        ++counts->omittedFolders;
        continue;
      }
      m_fileRefs[i] = SimulateAllocation(FolderRecord::Size(FolderRecord::NameLength(m_records[i])),
                                         &page, &fill);
      if (page >= kMaxPoolPages) return false;
      if (m_fileRefs[i] != m_memoryRefs[i]) m_identical = false;
      ++counts->folders;
    }
    if (m_identical) MarkWritten();
    return counts->folders > 0;
  }

  // The file reference of the folder at in-memory reference `memoryRef`, kNullRef when that
  // folder is not written.
  uint32_t FileReference(uint32_t memoryRef) const {
    if (m_identical) {
      uint64_t bit = static_cast<uint64_t>(memoryRef >> 16) * kPoolPage + (memoryRef & 0xFFFF);
      if (memoryRef == kNullRef || bit >= m_writtenBits.size() * 64) return kNullRef;
      return m_writtenBits[bit / 64] >> (bit % 64) & 1 ? memoryRef : kNullRef;
    }
    size_t i = IndexOf(memoryRef);
    return i == kAbsent ? kNullRef : m_fileRefs[i];
  }

  size_t Count() const { return m_records.size(); }
  const uint8_t* Record(size_t i) const { return m_records[i]; }
  bool Written(size_t i) const { return m_state[i] == kWritten; }
  uint32_t FileRef(size_t i) const { return m_fileRefs[i]; }

 private:
  enum State : uint8_t { kUnknown, kVisiting, kWritten, kOmitted };
  static constexpr size_t kAbsent = ~size_t{0};

  // The folder's own in-memory reference when the record map names it for its key; a folder
  // the map does not name (a stale duplicate) is not written.
  uint32_t MappedReference(const uint8_t* folder) const {
    MapEntry* entry = m_database.map().Find(FolderRecord::Key(folder));
    if (!entry || entry->value == kNullRef) return kNullRef;
    return m_database.Folder(entry->value) == folder ? entry->value : kNullRef;
  }

  void SortByMemoryReference() {
    m_byMemoryRef.resize(m_records.size());
    std::iota(m_byMemoryRef.begin(), m_byMemoryRef.end(), size_t{0});
    // A freshly scanned or loaded database has its folders in list order in the pool.
    bool ascending = true;
    for (size_t i = 1; i < m_memoryRefs.size() && ascending; ++i) {
      ascending = m_memoryRefs[i - 1] < m_memoryRefs[i];
    }
    if (!ascending) {
      std::sort(m_byMemoryRef.begin(), m_byMemoryRef.end(),
                [&](size_t a, size_t b) { return m_memoryRefs[a] < m_memoryRefs[b]; });
    }
  }

  size_t IndexOf(uint32_t memoryRef) const {
    if (memoryRef == kNullRef) return kAbsent;
    auto it = std::lower_bound(m_byMemoryRef.begin(), m_byMemoryRef.end(), memoryRef,
                               [&](size_t i, uint32_t ref) { return m_memoryRefs[i] < ref; });
    return it != m_byMemoryRef.end() && m_memoryRefs[*it] == memoryRef ? *it : kAbsent;
  }

  // A folder is written when the map names it, its name fits, its volume is open and its
  // parent is written (or it is a volume root). Walks up iteratively; a loop is omitted.
  void Resolve(size_t start) {
    std::vector<size_t> chain;
    size_t i = start;
    State verdict = kOmitted;
    for (;;) {
      if (m_state[i] == kWritten || m_state[i] == kOmitted) {
        verdict = static_cast<State>(m_state[i]);
        break;
      }
      if (m_state[i] == kVisiting) {
        verdict = kOmitted;
        break;
      }
      const uint8_t* folder = m_records[i];
      uint32_t slot = KeySlot(FolderRecord::Key(folder));
      if (m_memoryRefs[i] == kNullRef || FolderRecord::NameLength(folder) > kStoredNameLimit ||
          slot >= kVolumeSlots || !m_database.slot(slot).device) {
        m_state[i] = kOmitted;
        verdict = kOmitted;
        break;
      }
      m_state[i] = kVisiting;
      chain.push_back(i);
      uint32_t parent = FolderRecord::Parent(folder);
      if (parent == kNullRef) {
        verdict = kWritten;
        break;
      }
      size_t up = IndexOf(parent);
      if (up == kAbsent || KeySlot(FolderRecord::Key(m_records[up])) != slot) {
        verdict = kOmitted;
        break;
      }
      i = up;
    }
    for (size_t k : chain) m_state[k] = verdict;
  }

  void MarkWritten() {
    CMemoryPool& pool = m_database.folderPool();
    m_writtenBits.assign((static_cast<size_t>(pool.PageCount()) * kPoolPage + 63) / 64, 0);
    for (size_t i = 0; i < m_records.size(); ++i) {
      uint32_t ref = m_memoryRefs[i];
      uint64_t bit = static_cast<uint64_t>(ref >> 16) * kPoolPage + (ref & 0xFFFF);
      m_writtenBits[bit / 64] |= uint64_t{1} << (bit % 64);
    }
  }

  CDatabase& m_database;
  std::vector<const uint8_t*> m_records;  // folder list order
  std::vector<uint32_t> m_memoryRefs;     // kNullRef when not the map's record
  std::vector<size_t> m_byMemoryRef;      // indexes ordered by m_memoryRefs
  std::vector<uint8_t> m_state;
  std::vector<uint32_t> m_fileRefs;
  bool m_identical = false;             // file references equal the in-memory ones
  std::vector<uint64_t> m_writtenBits;  // written folders by in-memory pool byte (identical)
};

void AppendHeader(CDatabase& database, const CUtcHour& now, CWriteMgr* out) {
  uint32_t fixed[9] = {0, 0, 0, 0, kDatabaseMagic1, kDatabaseMagic2, kDatabaseVersion, 0, 0};
  uint32_t length = kDatabaseFixedHeader;
  for (uint32_t s = 0; s < kVolumeSlots; ++s) length += database.slot(s).device ? 17 : 1;
  fixed[1] = length;
  out->Append(fixed, sizeof fixed);
  uint16_t date[4] = {now.year, now.month, now.day, now.hour};
  out->Append(date, sizeof date);
  for (uint32_t s = 0; s < kVolumeSlots; ++s) {
    CVolumeSlot& slot = database.slot(s);
    uint8_t inUse = slot.device ? 1 : 0;
    out->Append(&inUse, 1);
    if (!inUse) continue;
    // A volume whose journal is not followed is stored with journal id 0, which no loaded
    // database accepts as current.
    uint64_t id = slot.journalOpen ? slot.journalId : 0;
    int64_t next = slot.journalOpen ? slot.nextUsn : 0;
    out->Append(&id, 8);
    out->Append(&next, 8);
  }
}

}  // namespace

bool BuildDatabaseImage(CDatabase& database, const CUtcHour& now, CWriteMgr* out,
                        CSaveCounts* counts) {
  *counts = CSaveCounts();
  CFolderLayout layout(database);
  if (!layout.Plan(counts)) return false;
  AppendHeader(database, now, out);

  uint32_t indexed = 0;
  database.map().ForEach([&](const MapEntry& entry) {
    if (entry.value == kNullRef) return;
    const uint8_t* folder = database.Folder(entry.value);
    if (FolderRecord::Key(folder) != entry.key) return;
    uint32_t fileRef = layout.FileReference(entry.value);
    if (fileRef == kNullRef) return;
    out->Append32(fileRef);
    ++indexed;
  });
  if (indexed != counts->folders) return false;

  out->Patch(2, static_cast<uint32_t>(out->Total()));
  const uint8_t* previous = nullptr;
  uint32_t previousLength = 0;
  for (size_t i = 0; i < layout.Count(); ++i) {
    if (!layout.Written(i)) continue;
    const uint8_t* folder = layout.Record(i);
    const uint8_t* name = FolderRecord::Name(folder);
    uint32_t length = FolderRecord::NameLength(folder);
    uint32_t prefix = previous ? SharedPrefix(previous, previousLength, name, length) : 0;
    uint32_t parent = FolderRecord::Parent(folder);
    CStoredRecord(
        FolderRecord::Key(folder), parent == kNullRef ? kNullRef : layout.FileReference(parent),
        prefix | (length - prefix) << 10 | (FolderRecord::NonAscii(folder) ? kPackedNonAscii : 0))
        .Add(name + prefix, length - prefix)
        .AppendTo(out);
    previous = name;
    previousLength = length;
  }

  out->Patch(3, static_cast<uint32_t>(out->Total()));
  previous = nullptr;
  previousLength = 0;
  uint32_t extensionCount = database.exts().Count();
  database.files().ForEach([&](const uint8_t* file) {
    uint32_t parent = layout.FileReference(FileRecord::Parent(file));
    uint32_t length = FileRecord::NameLength(file);
    uint32_t extId = FileRecord::ExtensionId(file);
    if (parent == kNullRef || length > kStoredNameLimit ||
        (extId != kNoExtension && extId >= extensionCount)) {
      ++counts->omittedFiles;
      return;
    }
    const uint8_t* name = FileRecord::Name(file);
    uint32_t prefix = previous ? SharedPrefix(previous, previousLength, name, length) : 0;
    uint32_t widthCode = ExtWidthCode(extId);
    static const uint32_t kWidthBits[4] = {0, kPackedExtOneByte, kPackedExtTwoBytes,
                                           kPackedExtFourBytes};
    CStoredRecord(FileRecord::Flags(file), parent,
                  prefix | (length - prefix) << 10 | kWidthBits[widthCode])
        .Add(name + prefix, length - prefix)
        .Add(&extId, ExtWidthBytes(widthCode))  // little-endian low bytes
        .AppendTo(out);
    previous = name;
    previousLength = length;
    ++counts->files;
  });
  out->Patch(7, static_cast<uint32_t>(counts->folders));
  out->Patch(8, static_cast<uint32_t>(counts->files));
  out->Patch(0, static_cast<uint32_t>(out->Total()));
  // A failed append left only a prefix; a file past 4 GiB cannot state its size.
  return !out->Failed() && out->Total() <= 0xFFFFFFFFu;
}

// --- Loading --------------------------------------------------------------------------------

namespace {

struct StoredVolume {
  bool inUse = false;
  uint64_t journalId = 0;
  int64_t nextUsn = 0;
};

struct StoredHeader {
  uint32_t indexOffset = 0;
  uint32_t folderOffset = 0;
  uint32_t fileOffset = 0;
  uint32_t folderCount = 0;
  uint32_t fileCount = 0;
  CUtcHour date;
  StoredVolume volumes[kVolumeSlots];
};

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The checks the header alone decides, before any record is looked at.
bool ReadHeader(const uint8_t* data, size_t size, StoredHeader* h) {
  if (size < kDatabaseMinimumSize || size > 0xFFFFFFFFu) return false;
  h->indexOffset = Load32(data + 4);
  h->folderOffset = Load32(data + 8);
  h->fileOffset = Load32(data + 12);
  h->folderCount = Load32(data + 28);
  h->fileCount = Load32(data + 32);
  h->date = {Load16(data + 36), Load16(data + 38), Load16(data + 40), Load16(data + 42)};
  if (h->folderCount == 0 || Load32(data) != size || h->indexOffset < kDatabaseMinimumSize ||
      h->folderOffset < h->indexOffset ||
      h->folderOffset - h->indexOffset != uint64_t{4} * h->folderCount ||
      Load32(data + 16) != kDatabaseMagic1 || Load32(data + 20) != kDatabaseMagic2 ||
      Load32(data + 24) != kDatabaseVersion || h->fileOffset < h->folderOffset ||
      h->fileOffset > size) {
    return false;
  }
  // The volume entries must fill the header exactly.
  uint32_t at = kDatabaseFixedHeader;
  for (StoredVolume& volume : h->volumes) {
    if (at >= h->indexOffset) return false;
    uint8_t inUse = data[at++];
    if (inUse > 1) return false;
    if (!inUse) continue;
    if (h->indexOffset - at < 16) return false;
    volume = {true, Load64(data + at), static_cast<int64_t>(Load64(data + at + 8))};
    at += 16;
  }
  return at == h->indexOffset;
}

enum class Currency { kCurrent, kExpired, kUnfollowable };

// Whether the stored database is still current for the volumes as they are now. A volume that
// has no journal now, or had none when the database was saved (journal id 0), cannot be brought
// up to date from a journal: the database is scanned again without asking, as often as that
// stays so, rather than the expiry question coming back at every start.
Currency StoredCurrency(const StoredHeader& h, CDatabase& database) {
  Currency currency = Currency::kCurrent;
  for (uint32_t s = 0; s < kVolumeSlots; ++s) {
    CVolumeSlot& slot = database.slot(s);
    bool followed = slot.device && slot.journalOpen;
    uint64_t current = followed ? slot.journalId : 0;
    const StoredVolume& stored = h.volumes[s];
    if ((slot.device && !followed) || (stored.inUse && stored.journalId == 0)) {
      return Currency::kUnfollowable;
    }
    if (!stored.inUse) {
      if (current != 0) currency = Currency::kExpired;
    } else if (!followed || stored.journalId != current || stored.nextUsn < slot.firstUsn) {
      currency = Currency::kExpired;
    }
  }
  return currency;
}

// A packed name is whole groups of marker, low byte, high byte for units of 128 and above,
// and is flagged non-ASCII exactly when it has a group, as the encoder writes it.
bool WellFormedName(const uint8_t* name, uint32_t length, bool nonAscii) {
  if (!nonAscii) {
    // Most names are ASCII: eight bytes at a time.
    uint32_t i = 0;
    for (; i + 8 <= length; i += 8) {
      uint64_t word;
      std::memcpy(&word, name + i, 8);
      if (word & 0x8080808080808080ull) return false;
    }
    for (; i < length; ++i) {
      if (name[i] & 0x80) return false;
    }
    return true;
  }
  bool groups = false;
  for (uint32_t i = 0; i < length;) {
    if (name[i] < 0x80) {
      ++i;
      continue;
    }
    if (name[i] != kWideMarker || length - i < 3 || (name[i + 1] | name[i + 2] << 8) < 0x80) {
      return false;
    }
    groups = true;
    i += 3;
  }
  return groups;
}

// Decodes one front-coded sequence: each record's name is the previous name's first P bytes
// followed by the S stored bytes.
class CFrontCodedName {
 public:
  // False when P reaches past the previous name or the name is longer than a file can hold.
  bool Take(uint32_t packedLengths, const uint8_t* suffix) {
    uint32_t prefix = packedLengths & 0x3FF, stored = packedLengths >> 10 & 0x3FF;
    if (prefix > m_length || prefix + stored > kStoredNameLimit) return false;
    CopyBytes(m_bytes + prefix, suffix, stored);
    m_length = prefix + stored;
    return true;
  }
  static uint32_t Stored(uint32_t packedLengths) { return packedLengths >> 10 & 0x3FF; }
  const uint8_t* Bytes() const { return m_bytes; }
  uint32_t Length() const { return m_length; }

 private:
  uint8_t m_bytes[kStoredNameLimit];
  uint32_t m_length = 0;
};

struct StoredFolder {
  uint32_t key;
  uint32_t parent;
  const uint8_t* name;
  uint32_t length;
  bool nonAscii;
};

// Walks the F folder records; false on a damaged record or when they do not end exactly at
// the file records. visit(folder) returning false stops the walk with false.
template <typename Visit>
bool WalkFolders(const uint8_t* data, const StoredHeader& h, const Visit& visit) {
  // Offsets rather than pointer differences: a buffer past 2 GiB in the 32-bit program would
  // overflow them.
  size_t at = h.folderOffset;
  const size_t end = h.fileOffset;
  CFrontCodedName name;
  for (uint32_t i = 0; i < h.folderCount; ++i) {
    if (end - at < 11) return false;
    const uint8_t* p = data + at;
    uint32_t packed = Load24(p + 8);
    uint32_t stored = CFrontCodedName::Stored(packed);
    if ((packed & ~(0xFFFFFu | kPackedNonAscii)) || end - at - 11 < stored ||
        !name.Take(packed, p + 11)) {
      return false;
    }
    bool nonAscii = (packed & kPackedNonAscii) != 0;
    if (!WellFormedName(name.Bytes(), name.Length(), nonAscii)) return false;
    if (!visit(StoredFolder{Load32(p), Load32(p + 4), name.Bytes(), name.Length(), nonAscii})) {
      return false;
    }
    at += 11 + stored;
  }
  return at == end;
}

struct StoredFile {
  uint32_t flags;
  uint32_t parent;
  const uint8_t* name;
  uint32_t length;
  uint32_t extId;
};

// Walks the file records to the end of the data; every field must be as the writer puts it
// (width bits and flags agreeing, extension ids inside the table).
template <typename Visit>
bool WalkFiles(const uint8_t* data, size_t size, const StoredHeader& h, uint32_t extensionCount,
               const Visit& visit) {
  size_t at = h.fileOffset;
  CFrontCodedName name;
  uint32_t count = 0;
  while (at < size) {
    if (size - at < 11) return false;
    const uint8_t* p = data + at;
    uint32_t flags = Load32(p), packed = Load24(p + 8);
    uint32_t widthBits = packed >> 20;
    if (widthBits == 3 || widthBits > 4) return false;
    uint32_t width = widthBits, code = widthBits == 4 ? 3 : widthBits;
    uint32_t stored = CFrontCodedName::Stored(packed);
    if ((flags >> kFileExtWidthShift & 3) != code || size - at - 11 < size_t{stored} + width ||
        !name.Take(packed, p + 11)) {
      return false;
    }
    const uint8_t* idBytes = p + 11 + stored;
    uint32_t extId = width == 0   ? kNoExtension
                     : width == 1 ? idBytes[0]
                     : width == 2 ? Load16(idBytes)
                                  : Load32(idBytes);
    bool builtin = extId != kNoExtension && extId < kBuiltinExtCount;
    if ((width && extId >= extensionCount) || ExtWidthCode(extId) != code ||
        ((flags & kFileBuiltinExt) != 0) != builtin ||
        ((flags & kFileWideLength) != 0) != (name.Length() >= 256) ||
        !WellFormedName(name.Bytes(), name.Length(), (flags & kFileNonAscii) != 0)) {
      return false;
    }
    if (!visit(StoredFile{flags, Load32(p + 4), name.Bytes(), name.Length(), extId})) return false;
    ++count;
    at += 11 + stored + width;
  }
  return count == h.fileCount;
}

// Everything about the folder records and the index that must hold before the database is
// touched; the file records' parents are checked against it.
class CImageCheck {
 public:
  CImageCheck(const uint8_t* data, const StoredHeader& h) : m_data(data), m_h(h) {}

  bool Run() {
    m_refs.reserve(m_h.folderCount);
    m_keys.reserve(m_h.folderCount);
    m_parents.reserve(m_h.folderCount);
    uint32_t page = 0, fill = 0;
    bool ok = WalkFolders(m_data, m_h, [&](const StoredFolder& f) {
      uint32_t slot = KeySlot(f.key);
      if (slot >= kVolumeSlots || !m_h.volumes[slot].inUse) return false;
      m_refs.push_back(SimulateAllocation(FolderRecord::Size(f.length), &page, &fill));
      m_keys.push_back(f.key);
      m_parents.push_back(f.parent);
      return page < kMaxPoolPages;
    });
    if (!ok || !ParentsReachRoots() || !IndexInKeyOrder()) return false;
    m_pageCount = page + 1;
    m_starts.assign((static_cast<size_t>(m_pageCount) * kPoolPage + 63) / 64, 0);
    for (uint32_t ref : m_refs) {
      size_t bit = StartBit(ref);
      m_starts[bit / 64] |= uint64_t{1} << (bit % 64);
    }
    return true;
  }

  bool IsFolderStart(uint32_t ref) const {
    if ((ref >> 16) >= m_pageCount || (ref & 0xFFFF) >= kPoolPage) return false;
    size_t bit = StartBit(ref);
    return m_starts[bit / 64] >> (bit % 64) & 1;
  }

  // Ordinal of the folder record at a stored reference, in stored order.
  size_t FolderAt(uint32_t ref) const {
    auto it = std::lower_bound(m_refs.begin(), m_refs.end(), ref);
    return it != m_refs.end() && *it == ref ? static_cast<size_t>(it - m_refs.begin()) : kAbsent;
  }
  uint32_t FolderRef(size_t i) const { return m_refs[i]; }
  uint32_t FolderKey(size_t i) const { return m_keys[i]; }
  // Ordinal of the folder of index entry k.
  size_t Indexed(uint32_t k) const { return m_indexed[k]; }

  static constexpr size_t kAbsent = ~size_t{0};

 private:
  static size_t StartBit(uint32_t ref) {
    return static_cast<size_t>(ref >> 16) * kPoolPage + (ref & 0xFFFF);
  }
  // Every parent is a folder record of the same volume, and every chain ends at a volume
  // root: a loop or a folder that is its own parent would never end a path.
  bool ParentsReachRoots() {
    std::vector<size_t> parentIndex(m_refs.size());
    for (size_t i = 0; i < m_refs.size(); ++i) {
      if (m_parents[i] == kNullRef) {
        parentIndex[i] = kAbsent;
        continue;
      }
      size_t up = FolderAt(m_parents[i]);
      if (up == kAbsent || KeySlot(m_keys[up]) != KeySlot(m_keys[i])) return false;
      parentIndex[i] = up;
    }
    enum : uint8_t { kUnknown, kVisiting, kRooted };
    std::vector<uint8_t> state(m_refs.size(), kUnknown);
    std::vector<size_t> chain;
    for (size_t start = 0; start < m_refs.size(); ++start) {
      chain.clear();
      for (size_t i = start; i != kAbsent && state[i] != kRooted; i = parentIndex[i]) {
        if (state[i] == kVisiting) return false;
        state[i] = kVisiting;
        chain.push_back(i);
      }
      for (size_t i : chain) state[i] = kRooted;
    }
    return true;
  }

  // The index names every folder once, in ascending key order (the record map's order).
  bool IndexInKeyOrder() {
    const uint8_t* index = m_data + m_h.indexOffset;
    m_indexed.reserve(m_h.folderCount);
    for (uint32_t k = 0; k < m_h.folderCount; ++k) {
      size_t i = FolderAt(Load32(index + 4 * k));
      if (i == kAbsent || (k > 0 && m_keys[i] <= m_keys[m_indexed.back()])) return false;
      m_indexed.push_back(static_cast<uint32_t>(i));
    }
    return true;
  }

  const uint8_t* m_data;
  const StoredHeader& m_h;
  std::vector<uint32_t> m_refs;  // ascending: records are allocated in stored order
  std::vector<uint32_t> m_keys;
  std::vector<uint32_t> m_parents;
  std::vector<uint32_t> m_indexed;
  uint32_t m_pageCount = 0;
  std::vector<uint64_t> m_starts;  // folder record starts by pool byte
};

bool DatabaseEmpty(CDatabase& database) {
  return database.folders().Count() == 0 && database.files().Count() == 0 &&
         database.map().Count() == 0 && database.folderPool().PageCount() == 1 &&
         database.folderPool().FillLevel() == 0;
}

enum class FilePass { kPlaced, kDamaged, kOutOfMemory };

// Checks the file records and places each one as soon as it passed, so that the file is read
// once. A damaged record takes every placed one out of the list again (their pool bytes stay
// unused: records are never returned to a pool). Written field by field, as FileRecord reads
// them.
FilePass PlaceFiles(const uint8_t* data, size_t size, const StoredHeader& h,
                    const CImageCheck& check, CDatabase& database) {
  bool outOfMemory = false;
  bool whole = WalkFiles(data, size, h, database.exts().Count(), [&](const StoredFile& f) {
    if (!check.IsFolderStart(f.parent)) return false;
    uint8_t* record = database.filePool().Allocate(FileRecord::Size(f.length, f.extId));
    if (!record) return !(outOfMemory = true);
    Store32(record, f.flags);
    Store32(record + 4, f.parent);
    uint8_t* name = record + 9;
    if (f.flags & kFileWideLength) {
      Store16(record + 8, static_cast<uint16_t>(f.length));
      ++name;
    } else {
      record[8] = static_cast<uint8_t>(f.length);
    }
    CopyBytes(name, f.name, f.length);
    uint32_t width = ExtWidthBytes(f.flags >> kFileExtWidthShift & 3);
    CopyBytes(name + f.length, reinterpret_cast<const uint8_t*>(&f.extId), width);
    if (f.flags & kFileBuiltinExt) Store32(name + f.length + width, 0xFFFFFFFF);
    return database.files().Append(record) || !(outOfMemory = true);
  });
  if (whole) return FilePass::kPlaced;
  if (!outOfMemory) database.files().RemoveIf([](uint8_t*) { return false; });
  return outOfMemory ? FilePass::kOutOfMemory : FilePass::kDamaged;
}

// Places the checked folder records and fills the record map; false when memory runs out.
bool PlaceFolders(const uint8_t* data, const StoredHeader& h, const CImageCheck& check,
                  CDatabase& database) {
  size_t ordinal = 0;
  bool ok = WalkFolders(data, h, [&](const StoredFolder& f) {
    uint32_t ref;
    uint8_t* record = database.folderPool().Allocate(FolderRecord::Size(f.length), &ref);
    if (!record || ref != check.FolderRef(ordinal++)) return false;
    FolderRecord::Write(record, f.key, f.parent, f.name, f.length, f.nonAscii);
    return database.folders().Append(record);
  });
  if (!ok) return false;
  for (uint32_t k = 0; k < h.folderCount; ++k) {
    size_t i = check.Indexed(k);
    if (!database.map().Append(check.FolderKey(i), check.FolderRef(i))) return false;
  }
  return true;
}

std::u16string Number(long long value) {
  return DecimalText(value);
}

}  // namespace

std::u16string ExpiryPromptTitle() {
  return u"友情更新提醒";
}

std::u16string ExpiryPromptText(const CUtcHour& stored) {
  return u"当前数据库存储时间： " + Number(stored.year) + u"年" + Number(stored.month) + u"月" +
         Number(stored.day) + u"日" + Number(stored.hour) +
         u"时。已经过期！\r\n您是否需要更新？\r\n\r\n提醒：如果选择是，需要您耐心等待...^_^\r\n"
         u"      如果选择否，本次软件将不会监视文件系统的改变！此时，您仍然\r\n"
         u"      可以搜索到以前保存的文件！";
}

LoadOutcome LoadDatabaseImage(const uint8_t* data, size_t size, CDatabase& database,
                              CExpiryPrompt* prompt) {
  StoredHeader h;
  if (!DatabaseEmpty(database) || !ReadHeader(data, size, &h)) return LoadOutcome::kRejected;
  const Currency currency = StoredCurrency(h, database);
  if (currency == Currency::kUnfollowable) return LoadOutcome::kRejected;
  const bool expired = currency == Currency::kExpired;
  // Everything is checked before the person is asked: a damaged file is never offered.
  CImageCheck check(data, h);
  if (!check.Run()) return LoadOutcome::kRejected;
  switch (PlaceFiles(data, size, h, check, database)) {
    case FilePass::kPlaced:
      break;
    case FilePass::kDamaged:
      return LoadOutcome::kRejected;
    case FilePass::kOutOfMemory:
      return LoadOutcome::kOutOfMemory;
  }
  if (expired) {
    if (!prompt || prompt->AskYesNo(ExpiryPromptTitle(), ExpiryPromptText(h.date))) {
      database.files().RemoveIf([](uint8_t*) { return false; });
      return LoadOutcome::kRebuild;
    }
    database.monitoringOff = true;
  }
  if (!PlaceFolders(data, h, check, database)) return LoadOutcome::kOutOfMemory;
  if (!database.monitoringOff) {
    for (uint32_t s = 0; s < kVolumeSlots; ++s) {
      if (h.volumes[s].inUse) database.slot(s).nextUsn = h.volumes[s].nextUsn;
    }
  }
  return LoadOutcome::kLoaded;
}

}  // namespace drawfind
