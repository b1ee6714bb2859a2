// The directory database: the volume table, both record pools, the folder and file lists in name
// order, the record map and the extension table, with opening, scanning, linking and sorting.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "drawfind/database/ext_table.h"
#include "drawfind/database/memory_pool.h"
#include "drawfind/database/name_list.h"
#include "drawfind/database/private_heap.h"
#include "drawfind/database/record_map.h"
#include "drawfind/database/records.h"
#include "drawfind/database/user_interface.h"
#include "drawfind/volume/volume_device.h"

namespace drawfind {

// Output buffer of one FSCTL_ENUM_USN_DATA call of the scan: 512 KiB of records after the
// 8-byte next reference.
constexpr uint32_t kEnumOutputSize = 0x80008;

struct CVolumeSlot {
  std::unique_ptr<CVolumeDevice> device;  // in use when set
  uint32_t bytesPerCluster = 0;
  uint32_t recordBufferSize = 0;  // bytes per file record segment + 15
  uint8_t* recordBuffer = nullptr;
  uint64_t journalId = 0;
  int64_t firstUsn = 0;
  int64_t nextUsn = 0;
  bool journalOpen = false;
  std::atomic<bool> monitorBusy{true};
};

// A volume the opening step may use: its drive letter and label.
struct VolumeCandidate {
  char16_t letter;
  std::u16string label;
};

// The fixed NTFS volumes of the system, or the drives mapped to images (DRAWFIND_IMAGES).
std::vector<VolumeCandidate> ListNtfsVolumes();

class CFolderComparator final : public CRecordComparator {
 public:
  int Compare(const uint8_t* a, const uint8_t* b) const override;
};

class CFileComparator final : public CRecordComparator {
 public:
  explicit CFileComparator(const CExtTable* exts) : m_exts(exts) {}
  int Compare(const uint8_t* a, const uint8_t* b) const override;

 private:
  const CExtTable* m_exts;
};

// How a name splits into base name and extension: the last dot, unless a space comes after it,
// it is the first character, or there is none.
struct NameSplit {
  uint32_t baseLength;
  bool hasExtension;
  uint32_t extStart;  // first unit of the extension text (may equal the name length)
};
NameSplit SplitExtension(const char16_t* name, uint32_t length);

class CDatabase {
 public:
  explicit CDatabase(CUserInterface* ui);
  ~CDatabase();
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // Opens each candidate through OpenVolumeDevice and makes sure it has a change journal.
  void OpenVolumes(const std::vector<VolumeCandidate>& candidates);
  // Takes an already opened device into slot letter - 'A' (tests, benchmarks).
  bool OpenVolume(char16_t letter, std::unique_ptr<CVolumeDevice> device);
  // Scan every open volume, link, sort, lay records out in list order. False when memory ran
  // out.
  bool Scan();
  // The database part of the start-up thread: status, open volumes, build the extension table
  // and scan, mark ready, clear the monitor-busy flags unless monitoring is off.
  bool StartUp(const std::vector<VolumeCandidate>& candidates);

  // Pieces of Scan, for tests and benchmarks. ScanVolume stops, false, when memory runs out.
  bool ScanVolume(uint32_t slot);
  // The root record "X:" of a slot, first in its folder list and map entries.
  bool AddVolumeRoot(uint32_t slot);
  void Link();
  bool Sort();
  // Lays the records out again in list order (folders keep their pool references consistent).
  bool CompactInListOrder();

  // Adds one enumerated record during a scan (the USN record parser calls it); false only when
  // memory ran out.
  bool AddScannedRecord(uint32_t slot, uint64_t fileReference, uint64_t parentReference,
                        uint32_t attributes, const char16_t* name, uint32_t nameUnits);

  uint8_t* Folder(uint32_t reference) const { return m_folderPool->Resolve(reference); }
  // The parent folder record of a folder or file record (after linking), or nullptr.
  uint8_t* FolderParent(const uint8_t* folder) const {
    return Folder(FolderRecord::Parent(folder));
  }
  uint8_t* FileParent(const uint8_t* file) const { return Folder(FileRecord::Parent(file)); }
  // "D:\Work\Plans\" for folder Plans under Work on D:; empty for nullptr.
  std::u16string FolderPath(const uint8_t* folder) const;
  std::u16string FolderName(const uint8_t* folder) const;
  // Shown name of a file: base name, and "." with the extension when it has one.
  std::u16string FileName(const uint8_t* file) const;

  CPrivateHeap& heap() { return *m_heap; }
  CMemoryPool& folderPool() { return *m_folderPool; }
  CMemoryPool& filePool() { return *m_filePool; }
  CNameList& folders() { return *m_folders; }
  CNameList& files() { return *m_files; }
  CRecordMap& map() { return *m_map; }
  CExtTable& exts() { return *m_exts; }
  CVolumeSlot& slot(uint32_t i) { return m_slots[i]; }
  std::recursive_mutex& lock() { return m_databaseLock; }
  CUserInterface* ui() { return m_ui; }

  std::atomic<bool> ready{false};
  std::atomic<bool> monitoringOff{false};

  // Bytes held by pools, lists, map and extension table.
  size_t BytesInUse() const { return m_heap->BytesInUse(); }
  // Records the scan left out: numbers beyond 27 bits, names too long, self-parented folders.
  size_t SkippedRecords() const { return m_skipped; }

  // Deepest folder chain walked; a longer one is taken as a loop in damaged data.
  static constexpr int kMaxDepth = 4096;

 private:
  bool OpenJournal(CVolumeDevice* device, CVolumeSlot& slot);
  bool OutOfMemory() {
    m_outOfMemory = true;
    return false;
  }
  bool AppendMap(uint32_t key, uint32_t reference);

  CUserInterface* m_ui;
  std::unique_ptr<CPrivateHeap> m_heap;
  std::unique_ptr<CMemoryPool> m_folderPool;
  std::unique_ptr<CMemoryPool> m_filePool;
  std::unique_ptr<CExtTable> m_exts;
  CFolderComparator m_folderComparator;
  CFileComparator m_fileComparator;
  std::unique_ptr<CNameList> m_folders;
  std::unique_ptr<CNameList> m_files;
  std::unique_ptr<CRecordMap> m_map;
  CVolumeSlot m_slots[kVolumeSlots];
  std::recursive_mutex m_databaseLock;
  uint32_t m_lastMapKey = 0;
  bool m_mapEmpty = true;
  size_t m_skipped = 0;
  bool m_outOfMemory = false;
  // Recently found extension ids by a hash of the folded text; checked against the table's text,
  // so a stale entry only costs a lookup. Most files share a few dozen extensions.
  static constexpr uint32_t kExtCacheSize = 64;
  int32_t m_extCache[kExtCacheSize] = {};
};

// Walks one FSCTL_ENUM_USN_DATA output (8-byte next reference, then USN_RECORD_V2 records) and
// hands each well-formed record to `database`. Stops at the first record that is too short,
// runs past the buffer or has a name outside it. Returns the next start reference, or 0 when
// the buffer is shorter than 8 bytes.
uint64_t ParseEnumBuffer(const uint8_t* buffer, uint32_t bytes, uint32_t slot, CDatabase* database);

}  // namespace drawfind
