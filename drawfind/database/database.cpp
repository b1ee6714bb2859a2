#include "drawfind/database/database.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "drawfind/database/collation.h"
#include "drawfind/database/packed_name.h"
#include "drawfind/database/quick_sort.h"
#include "drawfind/volume/ntfs_control.h"

namespace drawfind {

namespace {

constexpr uint64_t kLargeJournalSize = 0x2000000, kLargeJournalDelta = 0x400000;
constexpr uint64_t kSmallJournalSize = 0x800000, kSmallJournalDelta = 0x100000;
constexpr uint32_t kMaxNameUnits = 255;

bool Fits27Bits(uint64_t reference) {
  return (reference & kFileReferenceRecordMask) <= kRecordNumberMask;
}

}  // namespace

int CFolderComparator::Compare(const uint8_t* a, const uint8_t* b) const {
  return CompareNames(FolderRecord::Name(a), FolderRecord::NameLength(a), FolderRecord::Name(b),
                      FolderRecord::NameLength(b));
}

int CFileComparator::Compare(const uint8_t* a, const uint8_t* b) const {
  int byName = CompareNames(FileRecord::Name(a), FileRecord::NameLength(a), FileRecord::Name(b),
                            FileRecord::NameLength(b));
  if (byName != 0) return byName;
  uint32_t ea = FileRecord::ExtensionId(a), eb = FileRecord::ExtensionId(b);
  if (ea == eb) return 0;
  if (ea == kNoExtension) return 1;
  if (eb == kNoExtension) return -1;
  return m_exts->CompareTexts(ea, eb);
}

NameSplit SplitExtension(const char16_t* name, uint32_t length) {
  for (uint32_t i = length; i-- > 0;) {
    if (name[i] == u' ') break;
    if (name[i] == u'.') {
      if (i == 0) break;
      return {i, true, i + 1};
    }
  }
  return {length, false, length};
}

CDatabase::CDatabase(CUserInterface* ui)
    : m_ui(ui),
      m_heap(new CPrivateHeap(ui)),
      m_folderPool(new CMemoryPool(m_heap.get())),
      m_filePool(new CMemoryPool(m_heap.get())),
      m_exts(new CExtTable(m_heap.get())),
      m_fileComparator(m_exts.get()),
      m_folders(new CNameList(m_heap.get(), &m_folderComparator)),
      m_files(new CNameList(m_heap.get(), &m_fileComparator)),
      m_map(new CRecordMap(m_heap.get())) {}

CDatabase::~CDatabase() {
  for (CVolumeSlot& s : m_slots) m_heap->Free(s.recordBuffer);
}

void CDatabase::OpenVolumes(const std::vector<VolumeCandidate>& candidates) {
  for (const VolumeCandidate& candidate : candidates) {
    char16_t letter = candidate.letter >= u'a' && candidate.letter <= u'z'
                          ? static_cast<char16_t>(candidate.letter - 32)
                          : candidate.letter;
    if (letter < u'A' || letter > u'Z') continue;
    m_ui->AddVolumeRow(candidate.label + u" (" + letter + u":)", MakeKey(letter - u'A', 5));
    uint32_t error = 0;
    std::unique_ptr<CVolumeDevice> device = OpenVolumeDevice(letter, &error);
    if (!device) {
      m_ui->ShowError(std::u16string(u"创建卷") + letter + u"失败 代码" + DecimalText(error));
      continue;
    }
    OpenVolume(letter, std::move(device));
  }
}

bool CDatabase::OpenVolume(char16_t letter, std::unique_ptr<CVolumeDevice> device) {
  if (letter < u'A' || letter > u'Z') return false;
  CVolumeSlot& s = m_slots[letter - u'A'];
  NTFS_VOLUME_DATA_BUFFER data{};
  uint32_t returned = 0, error = 0;
  if (!device->Control(kFsctlGetNtfsVolumeData, nullptr, 0, &data, sizeof(data), &returned,
                       &error)) {
    return false;
  }
  s.bytesPerCluster = data.BytesPerCluster;
  // A damaged answer must not make the per-volume buffer absurd.
  uint32_t segment = data.BytesPerFileRecordSegment;
  if (segment == 0 || segment > 65536) segment = 1024;
  s.recordBufferSize = segment + 15;
  m_heap->Free(s.recordBuffer);
  s.recordBuffer = static_cast<uint8_t*>(m_heap->Allocate(s.recordBufferSize));
  if (!s.recordBuffer) return false;
  // Without a journal the volume is still scanned, in full (see ScanVolume).
  s.journalOpen = OpenJournal(device.get(), s);
  if (!s.journalOpen) {
    s.journalId = 0;
    s.firstUsn = s.nextUsn = 0;
  }
  s.device = std::move(device);
  return true;
}

bool CDatabase::OpenJournal(CVolumeDevice* device, CVolumeSlot& s) {
  USN_JOURNAL_DATA journal{};
  uint32_t returned = 0, error = 0;
  auto query = [&] {
    return device->Control(kFsctlQueryUsnJournal, nullptr, 0, &journal, sizeof(journal), &returned,
                           &error);
  };
  auto create = [&](uint64_t size, uint64_t delta) {
    CREATE_USN_JOURNAL_DATA request{size, delta};
    uint32_t createError = 0;
    device->Control(kFsctlCreateUsnJournal, &request, sizeof(request), nullptr, 0, &returned,
                    &createError);
  };
  if (!query()) {
    if (error == kErrorJournalDeleteInProgress) {
      DELETE_USN_JOURNAL_DATA request{journal.UsnJournalID, kUsnDeleteFlagNotify, 0};
      uint32_t deleteError = 0;
      device->Control(kFsctlDeleteUsnJournal, &request, sizeof(request), nullptr, 0, &returned,
                      &deleteError);
      create(kLargeJournalSize, kLargeJournalDelta);
    } else if (error == kErrorJournalNotActive) {
      create(kSmallJournalSize, kSmallJournalDelta);
    } else {
      return false;
    }
    if (!query()) return false;
  }
  s.journalId = journal.UsnJournalID;
  s.firstUsn = journal.FirstUsn;
  s.nextUsn = journal.NextUsn;
  return true;
}

bool CDatabase::AppendMap(uint32_t key, uint32_t reference) {
  // Keys arrive in rising order from one enumeration; anything else goes through the sorted
  // insert so that the map stays sorted.
  bool ok = m_mapEmpty || key > m_lastMapKey ? m_map->Append(key, reference)
                                             : m_map->InsertOrReplace(key, reference);
  if (m_mapEmpty || key > m_lastMapKey) m_lastMapKey = key;
  m_mapEmpty = false;
  return ok;
}

bool CDatabase::AddScannedRecord(uint32_t slot, uint64_t fileReference, uint64_t parentReference,
                                 uint32_t attributes, const char16_t* name, uint32_t nameUnits) {
  if (!Fits27Bits(fileReference) || !Fits27Bits(parentReference) || nameUnits == 0 ||
      nameUnits > kMaxNameUnits) {
    ++m_skipped;
    return true;
  }
  uint32_t recordNumber = static_cast<uint32_t>(fileReference & kRecordNumberMask);
  uint32_t parentNumber = static_cast<uint32_t>(parentReference & kRecordNumberMask);
  uint8_t packed[kMaxPackedName];
  if (attributes & kFileAttributeDirectory) {
    // The root enumerates as its own child; the volume root record already stands for it.
    if (recordNumber == parentNumber) {
      ++m_skipped;
      return true;
    }
    uint32_t length = static_cast<uint32_t>(EncodeName(name, nameUnits, packed));
    uint32_t reference;
    uint8_t* record = m_folderPool->Allocate(FolderRecord::Size(length), &reference);
    if (!record) return OutOfMemory();
    FolderRecord::Write(record, MakeKey(slot, recordNumber), MakeKey(slot, parentNumber), packed,
                        length, length > nameUnits);
    return (m_folders->Append(record) && AppendMap(MakeKey(slot, recordNumber), reference)) ||
           OutOfMemory();
  }
  char16_t first = name[0];
  if (first == u'!' || first == u'$' || first == u'%' || first == u'#') return true;
  NameSplit split = SplitExtension(name, nameUnits);
  uint32_t extId = kNoExtension;
  if (split.hasExtension) {
    char16_t ext[kMaxNameUnits];
    uint32_t extLength = nameUnits - split.extStart;
    uint32_t hash = extLength;
    for (uint32_t i = 0; i < extLength; ++i) {
      ext[i] = FoldUnit(name[split.extStart + i]);
      hash = hash * 31 + ext[i];
    }
    int32_t& cached = m_extCache[hash % kExtCacheSize];
    if (static_cast<uint32_t>(cached) >= m_exts->Count() ||
        m_exts->TextLength(cached) != extLength ||
        std::memcmp(m_exts->TextData(cached), ext, extLength * sizeof(char16_t)) != 0) {
      cached = m_exts->FindOrAdd(ext, extLength);
      if (cached < 0) return OutOfMemory();
    }
    extId = static_cast<uint32_t>(cached);
  }
  uint32_t length = static_cast<uint32_t>(EncodeName(name, split.baseLength, packed));
  uint8_t* record = m_filePool->Allocate(FileRecord::Size(length, extId));
  if (!record) return OutOfMemory();
  FileRecord::Write(record, recordNumber, MakeKey(slot, parentNumber), packed, length,
                    length > split.baseLength, extId);
  return m_files->Append(record) || OutOfMemory();
}

uint64_t ParseEnumBuffer(const uint8_t* buffer, uint32_t bytes, uint32_t slot,
                         CDatabase* database) {
  if (bytes < 8) return 0;
  uint64_t next;
  std::memcpy(&next, buffer, 8);
  uint32_t offset = 8;
  char16_t name[256];
  while (bytes - offset >= kUsnRecordNameOffset) {
    const uint8_t* r = buffer + offset;
    uint32_t recordLength = Load32(r);
    if (recordLength < kUsnRecordNameOffset || recordLength > bytes - offset) break;
    uint64_t reference, parent;
    std::memcpy(&reference, r + 8, 8);
    std::memcpy(&parent, r + 16, 8);
    uint32_t attributes = Load32(r + 52);
    uint32_t nameBytes = Load16(r + 56);
    if (kUsnRecordNameOffset + nameBytes > recordLength) break;
    uint32_t units = nameBytes / 2;
    if (units <= 255) {
      std::memcpy(name, r + kUsnRecordNameOffset, units * 2);
      if (!database->AddScannedRecord(slot, reference, parent, attributes, name, units)) break;
    } else {
      database->AddScannedRecord(slot, reference, parent, attributes, nullptr, units);
    }
    offset += recordLength;
  }
  return next;
}

bool CDatabase::AddVolumeRoot(uint32_t slot) {
  uint8_t rootName[2] = {static_cast<uint8_t>(u'A' + slot), ':'};
  uint32_t rootReference;
  uint8_t* root = m_folderPool->Allocate(FolderRecord::Size(2), &rootReference);
  if (!root) return false;
  FolderRecord::Write(root, MakeKey(slot, kVolumeRootRecord), kNullRef, rootName, 2, false);
  return m_folders->Append(root) && AppendMap(MakeKey(slot, kVolumeRootRecord), rootReference);
}

bool CDatabase::ScanVolume(uint32_t slot) {
  CVolumeSlot& s = m_slots[slot];
  if (!s.device) return true;
  char16_t letter = static_cast<char16_t>(u'A' + slot);
  m_ui->ShowStatus(std::u16string(u"正在扫描(") + letter + u")盘，请稍候...");
  if (!AddVolumeRoot(slot)) return false;
  auto* output = static_cast<uint8_t*>(m_heap->Allocate(kEnumOutputSize));
  if (!output) return false;
  MFT_ENUM_DATA request{0, 0, s.journalOpen ? s.nextUsn : INT64_MAX};
  uint32_t returned = 0, error = 0;
  m_outOfMemory = false;
  while (s.device->Control(kFsctlEnumUsnData, &request, sizeof(request), output, kEnumOutputSize,
                           &returned, &error)) {
    uint64_t next = ParseEnumBuffer(output, returned > kEnumOutputSize ? 0 : returned, slot, this);
    // Memory ran out (the heap said so once): going on would only say it again per batch.
    if (m_outOfMemory) break;
    // A device that does not move forward would keep the scan going for ever.
    if (next <= request.StartFileReferenceNumber) break;
    request.StartFileReferenceNumber = next;
  }
  m_heap->Free(output);
  return !m_outOfMemory;
}

namespace {

// The record map's values by volume and record number, for the link: one array lookup per record
// instead of a search through the map's blocks. Working memory the link can do without: a
// volume whose index cannot be had, or would be sparse (record numbers far above its folder
// count), is searched in the map.
class CLinkIndex {
 public:
  CLinkIndex(CPrivateHeap* heap, CRecordMap* map) : m_heap(heap), m_map(map) {
    uint32_t highest[kVolumeSlots] = {}, folders[kVolumeSlots] = {};
    m_map->ForEach([&](const MapEntry& e) {
      const uint32_t slot = KeySlot(e.key), number = e.key & kRecordNumberMask;
      if (number > highest[slot]) highest[slot] = number;
      ++folders[slot];
    });
    for (uint32_t slot = 0; slot < kVolumeSlots; ++slot) {
      if (!folders[slot] || highest[slot] / 16 > folders[slot] + 4096) continue;
      auto* values = static_cast<uint32_t*>(
          m_heap->TryAllocate((static_cast<size_t>(highest[slot]) + 1) * sizeof(uint32_t)));
      if (!values) continue;
      std::memset(values, 0xFF, (static_cast<size_t>(highest[slot]) + 1) * sizeof(uint32_t));
      m_values[slot] = values;
      m_size[slot] = highest[slot] + 1;
    }
    m_map->ForEach([&](const MapEntry& e) {
      if (uint32_t* values = m_values[KeySlot(e.key)]) values[e.key & kRecordNumberMask] = e.value;
    });
  }
  ~CLinkIndex() {
    for (uint32_t* values : m_values) m_heap->Free(values);
  }
  CLinkIndex(const CLinkIndex&) = delete;
  CLinkIndex& operator=(const CLinkIndex&) = delete;

  // The map's value of `key`; kNullRef when it has none.
  uint32_t Find(uint32_t key) const {
    const uint32_t slot = KeySlot(key), number = key & kRecordNumberMask;
    if (const uint32_t* values = m_values[slot]) {
      return number < m_size[slot] ? values[number] : kNullRef;
    }
    const MapEntry* entry = m_map->Find(key);
    return entry ? entry->value : kNullRef;
  }
  // Takes the key out of the map (its entry stays, with a null value) and out of the index.
  void Remove(uint32_t key) {
    m_map->Remove(key);
    const uint32_t slot = KeySlot(key), number = key & kRecordNumberMask;
    if (m_values[slot] && number < m_size[slot]) m_values[slot][number] = kNullRef;
  }

 private:
  CPrivateHeap* m_heap;
  CRecordMap* m_map;
  uint32_t* m_values[kVolumeSlots] = {};
  uint32_t m_size[kVolumeSlots] = {};
};

}  // namespace

void CDatabase::Link() {
  CLinkIndex index(m_heap.get(), m_map.get());
  // A dropped folder is marked and taken out of the map, so that nothing links below it and no
  // record keeps a parent field that still holds a key.
  auto drop = [&](uint8_t* folder) {
    const uint32_t key = FolderRecord::Key(folder);
    if (m_folderPool->Resolve(index.Find(key)) == folder) index.Remove(key);
    FolderRecord::SetParent(folder, kOrphanRef);
    return false;
  };
  m_folders->RemoveIf([&](uint8_t* folder) {
    uint32_t parent = FolderRecord::Parent(folder);
    if (parent == kNullRef) return true;  // a volume root
    const uint32_t value = index.Find(parent);
    if (value == kNullRef) return drop(folder);
    FolderRecord::SetParent(folder, value);
    return true;
  });
  // Folders below a dropped folder, or in a loop of damaged data, never reach a volume root.
  // Folders share their upper ancestors, so ancestors already seen to reach a root end a walk
  // early (a small table by hash of the pool reference; a collision only costs a longer walk).
  constexpr int kReachBits = 16, kRemembered = 16;
  std::vector<uint32_t> reachesRoot(size_t{1} << kReachBits, kNullRef);
  auto reachSlot = [](uint32_t reference) {
    return (reference * 2654435761u) >> (32 - kReachBits);
  };
  m_folders->RemoveIf([&](uint8_t* folder) {
    uint32_t chain[kRemembered];
    int chainLength = 0;
    const uint8_t* f = folder;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
      uint32_t parent = FolderRecord::Parent(f);
      if (parent == kNullRef || reachesRoot[reachSlot(parent)] == parent) {
        for (int i = 0; i < chainLength; ++i) reachesRoot[reachSlot(chain[i])] = chain[i];
        return true;
      }
      if (parent == kOrphanRef) break;
      if (chainLength < kRemembered) chain[chainLength++] = parent;
      f = m_folderPool->Resolve(parent);
    }
    return drop(folder);
  });
  // Files of one folder mostly follow each other in the table, so the last parent is kept.
  uint32_t lastKey = kNullRef, lastValue = kNullRef;
  m_files->RemoveIf([&](uint8_t* file) {
    uint32_t key = FileRecord::Parent(file);
    if (key != lastKey) {
      lastKey = key;
      lastValue = index.Find(key);
    }
    if (lastValue == kNullRef) return false;
    FileRecord::SetParent(file, lastValue);
    return true;
  });
}

namespace {

// A sort entry: the record and the collation key of its name's first characters, so that most
// comparisons are decided without touching the record.
struct SortEntry {
  CollationKey key;
  uint8_t* record;
};

// Sorts `list` through `entries` (room for its count), or, when that memory could not be had,
// through `pointers` with the full comparison alone.
template <typename KeyOf, typename Compare>
void SortList(CNameList& list, SortEntry* entries, uint8_t** pointers, const KeyOf& keyOf,
              const Compare& compare) {
  if (!entries) {
    list.CopyOut(pointers);
    QuickSort(pointers, list.Count(), compare);
    list.Overwrite(pointers);
    return;
  }
  SortEntry* p = entries;
  list.ForEach([&](uint8_t* r) { *p++ = {keyOf(r), r}; });
  QuickSort(entries, list.Count(), [&compare](const SortEntry& a, const SortEntry& b) {
    if (a.key.high != b.key.high) return a.key.high < b.key.high ? -1 : 1;
    if (a.key.low != b.key.low) return a.key.low < b.key.low ? -1 : 1;
    return compare(a.record, b.record);
  });
  p = entries;
  list.Refill([&] { return (p++)->record; });
}

}  // namespace

bool CDatabase::Sort() {
  size_t largest = m_folders->Count() > m_files->Count() ? m_folders->Count() : m_files->Count();
  // Keyed entries take three times the memory of bare pointers; a 32-bit process with a large
  // volume may not find it, and then sorts the pointers alone, more slowly.
  auto* entries =
      static_cast<SortEntry*>(m_heap->TryAllocate((largest ? largest : 1) * sizeof(SortEntry)));
  uint8_t** pointers = nullptr;
  if (!entries) {
    pointers = static_cast<uint8_t**>(m_heap->Allocate((largest ? largest : 1) * sizeof(uint8_t*)));
    if (!pointers) return false;
  }
  m_ui->ShowStatus(u"正在排序文件夹，请稍候...");
  SortList(
      *m_folders, entries, pointers,
      [](const uint8_t* r) {
        return MakeCollationKey(FolderRecord::Name(r), FolderRecord::NameLength(r));
      },
      [](const uint8_t* a, const uint8_t* b) {
        return CompareNames(FolderRecord::Name(a), FolderRecord::NameLength(a),
                            FolderRecord::Name(b), FolderRecord::NameLength(b));
      });
  m_ui->ShowStatus(u"正在排序文件，请稍候...");
  // Files with equal names go by extension: the extensions' order, no extension last, breaks
  // the tie inside the key.
  std::vector<uint16_t> extensionOrder;
  uint32_t extensions = m_exts->Count();
  if (extensions < 0xFFFF) {
    std::vector<uint32_t> ids(extensions);
    for (uint32_t id = 0; id < extensions; ++id) ids[id] = id;
    std::sort(ids.begin(), ids.end(),
              [&](uint32_t a, uint32_t b) { return m_exts->CompareTexts(a, b) < 0; });
    extensionOrder.resize(extensions);
    for (uint32_t i = 0; i < extensions; ++i) extensionOrder[ids[i]] = static_cast<uint16_t>(i);
  }
  const CFileComparator& byFile = m_fileComparator;
  SortList(
      *m_files, entries, pointers,
      [&](const uint8_t* r) {
        int32_t tie = -1;
        if (!extensionOrder.empty()) {
          uint32_t id = FileRecord::ExtensionId(r);
          tie = id < extensionOrder.size() ? extensionOrder[id] : 0xFFFF;
        }
        return MakeCollationKey(FileRecord::Name(r), FileRecord::NameLength(r), tie);
      },
      [&byFile](const uint8_t* a, const uint8_t* b) { return byFile.Compare(a, b); });
  m_heap->Free(entries);
  m_heap->Free(pointers);
  return true;
}

bool CDatabase::Scan() {
  for (uint32_t slot = 0; slot < kVolumeSlots; ++slot) {
    if (!ScanVolume(slot)) return false;
  }
  m_ui->ShowStatus(u"正在构建目录数据库，请稍候...");
  Link();
  // Searching walks the lists in order; records laid out in that order search several times
  // faster, and the folder pool then holds exactly the references a saved database gives them.
  return Sort() && CompactInListOrder();
}

bool CDatabase::StartUp(const std::vector<VolumeCandidate>& candidates) {
  m_ui->ShowStatus(u"初始化...");
  OpenVolumes(candidates);
  if (!m_exts->BuildFromScratch() || !Scan()) return false;
  ready = true;
  if (!monitoringOff) {
    for (CVolumeSlot& s : m_slots) {
      if (s.device) s.monitorBusy = false;
    }
  }
  return true;
}

std::u16string CDatabase::FolderName(const uint8_t* folder) const {
  return DecodeName(FolderRecord::Name(folder), FolderRecord::NameLength(folder));
}

std::u16string CDatabase::FileName(const uint8_t* file) const {
  std::u16string name = DecodeName(FileRecord::Name(file), FileRecord::NameLength(file));
  uint32_t ext = FileRecord::ExtensionId(file);
  if (ext != kNoExtension && ext < m_exts->Count()) name += u'.' + m_exts->Text(ext);
  return name;
}

std::u16string CDatabase::FolderPath(const uint8_t* folder) const {
  const uint8_t* chain[kMaxDepth];
  int depth = 0;
  for (const uint8_t* f = folder; f && depth < kMaxDepth; f = FolderParent(f)) chain[depth++] = f;
  std::u16string path;
  while (depth > 0) {
    path += FolderName(chain[--depth]);
    path += u'\\';
  }
  return path;
}

namespace {

// Old folder references and the new ones the layout gives them: open addressing in the private
// heap, working memory the layout can do without.
class CMovedFolders {
 public:
  CMovedFolders(CPrivateHeap* heap, size_t count) : m_heap(heap) {
    size_t capacity = 64;
    while (capacity < count + count / 2) capacity *= 2;
    m_slots = static_cast<MapEntry*>(m_heap->TryAllocate(capacity * sizeof(MapEntry)));
    if (!m_slots) return;
    std::memset(m_slots, 0xFF, capacity * sizeof(MapEntry));
    m_mask = capacity - 1;
    m_room = count;
  }
  ~CMovedFolders() { m_heap->Free(m_slots); }
  CMovedFolders(const CMovedFolders&) = delete;
  CMovedFolders& operator=(const CMovedFolders&) = delete;

  bool usable() const { return m_slots != nullptr; }
  // The new reference of `old`; kNullRef when it was not moved.
  uint32_t Find(uint32_t old) const {
    for (size_t i = Slot(old);; i = (i + 1) & m_mask) {
      if (m_slots[i].key == old || m_slots[i].key == kNullRef) return m_slots[i].value;
    }
  }
  // False when the table is full (it was sized for `count` entries).
  bool Add(uint32_t old, uint32_t now) {
    if (m_room == 0) return false;
    size_t i = Slot(old);
    while (m_slots[i].key != kNullRef) i = (i + 1) & m_mask;
    m_slots[i] = {old, now};
    --m_room;
    return true;
  }
  template <typename Visit>
  void ForEach(const Visit& visit) const {
    for (size_t i = 0; i <= m_mask; ++i) {
      if (m_slots[i].key != kNullRef) visit(m_slots[i].value);
    }
  }

 private:
  size_t Slot(uint32_t old) const { return (old * 2654435761u) & m_mask; }

  CPrivateHeap* m_heap;
  MapEntry* m_slots = nullptr;
  size_t m_mask = 0;
  size_t m_room = 0;
};

// Working memory of the layout: from the private heap, quietly absent when memory is short.
template <typename T>
class CWorkArray {
 public:
  CWorkArray(CPrivateHeap* heap, size_t count)
      : m_heap(heap),
        m_items(static_cast<T*>(heap->TryAllocate((count ? count : 1) * sizeof(T)))) {}
  ~CWorkArray() { m_heap->Free(m_items); }
  CWorkArray(const CWorkArray&) = delete;
  CWorkArray& operator=(const CWorkArray&) = delete;
  T* get() const { return m_items; }

 private:
  CPrivateHeap* m_heap;
  T* m_items;
};

}  // namespace

bool CDatabase::CompactInListOrder() {
  // Everything here is working memory or a second copy of the records: when memory is short
  // the records simply stay where they are (searches are slower, nothing else changes).
  auto folders = std::make_unique<CMemoryPool>(m_heap.get(), CMemoryPool::Quiet::kYes);
  auto files = std::make_unique<CMemoryPool>(m_heap.get(), CMemoryPool::Quiet::kYes);
  CMovedFolders moved(m_heap.get(), m_folders->Count() + m_map->Count());
  CWorkArray<uint32_t> order(m_heap.get(), m_folders->Count());
  CWorkArray<uint8_t*> fileRecords(m_heap.get(), m_files->Count());
  if (!moved.usable() || !order.get() || !fileRecords.get()) return true;
  auto moveFolder = [&](uint32_t oldReference) -> bool {
    if (oldReference == kNullRef || moved.Find(oldReference) != kNullRef) return true;
    const uint8_t* old = m_folderPool->Resolve(oldReference);
    uint32_t size = FolderRecord::Size(FolderRecord::NameLength(old)), reference;
    uint8_t* copy = folders->Allocate(size, &reference);
    if (!copy) return false;
    std::memcpy(copy, old, size);
    return moved.Add(oldReference, reference);
  };
  // Folders in list order first, then those only the map still knows (dropped while linking).
  size_t ordered = 0;
  m_folders->ForEach([&](uint8_t* f) {
    MapEntry* entry = m_map->Find(FolderRecord::Key(f));
    bool mapped = entry && m_folderPool->Resolve(entry->value) == f;
    order.get()[ordered++] = mapped ? entry->value : m_folderPool->ReferenceOf(f);
  });
  for (size_t i = 0; i < ordered; ++i) {
    if (!moveFolder(order.get()[i])) return true;
  }
  bool ok = true;
  m_map->ForEach([&](MapEntry& e) { ok = ok && moveFolder(e.value); });
  if (!ok) return true;
  // Files are copied before anything old changes, so running short leaves the database as it
  // was.
  size_t copied = 0;
  m_files->ForEach([&](uint8_t* old) {
    if (!ok) return;
    uint32_t size = FileRecord::Size(FileRecord::NameLength(old), FileRecord::ExtensionId(old));
    uint8_t* copy = files->Allocate(size);
    if (!copy) {
      ok = false;
      return;
    }
    std::memcpy(copy, old, size);
    FileRecord::SetParent(copy, moved.Find(FileRecord::Parent(old)));
    fileRecords.get()[copied++] = copy;
  });
  if (!ok) return true;
  moved.ForEach([&](uint32_t reference) {
    uint8_t* f = folders->Resolve(reference);
    FolderRecord::SetParent(f, moved.Find(FolderRecord::Parent(f)));
  });
  m_map->ForEach([&](MapEntry& e) { e.value = moved.Find(e.value); });
  size_t next = 0;
  m_folders->Refill([&] { return folders->Resolve(moved.Find(order.get()[next++])); });
  m_files->Overwrite(fileRecords.get());
  m_folderPool = std::move(folders);
  m_filePool = std::move(files);
  return true;
}

}  // namespace drawfind
