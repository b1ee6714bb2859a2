// A read-only NTFS reader over an image file: boot sector, the $MFT with its run list (and its
// attribute list when the table is very fragmented), file records with their update-sequence
// fixups, attributes, $FILE_NAME and $STANDARD_INFORMATION. Every read is bounds-checked; a
// damaged image yields "unreadable" answers, never an out-of-range access or an endless walk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawfind/volume/byte_source.h"

namespace drawfind {

struct CNtfsGeometry {
  uint32_t bytesPerSector = 0;
  uint32_t bytesPerCluster = 0;
  uint32_t bytesPerRecord = 0;
  uint64_t totalSectors = 0;
  uint64_t totalClusters = 0;
  uint64_t mftLcn = 0;
  uint64_t mftMirrorLcn = 0;
  uint64_t serialNumber = 0;
};

// One extent of a non-resident attribute: clusters vcn..vcn+length-1 live at lcn..; a sparse
// extent has no clusters on the volume and reads as zeros.
struct CRun {
  uint64_t vcn = 0;
  uint64_t lcn = 0;
  uint64_t length = 0;
  bool sparse = false;
};

// Decodes a mapping-pairs array starting at startVcn and appends its runs. False on a malformed
// array or one that points outside the volume's totalClusters.
bool DecodeRuns(const uint8_t* pairs, size_t size, uint64_t startVcn, uint64_t totalClusters,
                std::vector<CRun>* runs);

// One attribute inside a record buffer; pointers stay valid while the buffer lives.
struct CAttribute {
  uint32_t type = 0;
  const uint8_t* header = nullptr;
  uint32_t length = 0;
  bool nonResident = false;
  uint8_t nameLength = 0;  // UTF-16 units; 0 for the unnamed stream
  uint16_t id = 0;
  // Resident attributes.
  const uint8_t* value = nullptr;
  uint32_t valueLength = 0;
  // Non-resident attributes.
  uint64_t startVcn = 0;
  uint64_t lastVcn = 0;
  uint64_t allocatedSize = 0;
  uint64_t dataSize = 0;
  uint64_t initializedSize = 0;
  const uint8_t* pairs = nullptr;
  uint32_t pairsLength = 0;
};

constexpr uint32_t kAttributeStandardInformation = 0x10;
constexpr uint32_t kAttributeList = 0x20;
constexpr uint32_t kAttributeFileName = 0x30;
constexpr uint32_t kAttributeData = 0x80;
constexpr uint32_t kAttributeEnd = 0xFFFFFFFF;

constexpr uint16_t kRecordInUse = 0x0001;
constexpr uint16_t kRecordIsDirectory = 0x0002;

// Walks the attributes of one fixed-up file record, checking each header against the record.
class CAttributeWalker {
 public:
  explicit CAttributeWalker(const std::vector<uint8_t>& record);
  // The next well-formed attribute; false at the end marker or at the first malformed one.
  bool Next(CAttribute* attribute);

 private:
  const std::vector<uint8_t>& m_record;
  uint32_t m_offset = 0;
  uint32_t m_end = 0;
};

// What the file table says about one file, as the enumeration reports it.
struct CFileEntry {
  uint64_t recordNumber = 0;
  uint16_t sequence = 0;
  uint64_t parentReference = 0;  // as stored in $FILE_NAME: record number and sequence
  uint32_t attributes = 0;       // Windows file attributes, directory bit included
  uint32_t securityId = 0;
  std::u16string name;
  bool operator==(const CFileEntry&) const = default;
};

class CNtfsImage {
 public:
  // Reads the boot sector and maps the $MFT. False and *error (kErrorUnrecognizedVolume for a
  // boot sector that is not NTFS, kErrorDiskCorrupt for an unreadable $MFT) on failure.
  bool Open(std::unique_ptr<CByteSource> file, uint32_t* error);

  const CNtfsGeometry& Geometry() const { return m_geometry; }
  uint64_t RecordCount() const { return m_recordCount; }
  uint64_t MftValidDataLength() const { return m_mftValidLength; }
  uint64_t MftClusters() const;
  // Bytes of the volume: the sectors the boot sector counts plus its backup sector, within
  // the image file.
  uint64_t VolumeSize() const { return m_volumeSize; }

  // Reads file record n with the fixups applied. False when it is outside the table, cannot be
  // read, is not a FILE record or its update sequence does not match.
  bool ReadRecord(uint64_t n, std::vector<uint8_t>* record);
  // Fills entry when record n is an in-use base record with a Win32 or POSIX name. The root
  // folder is not listed, as the driver's enumeration does not list it.
  bool ReadFileEntry(uint64_t n, CFileEntry* entry);
  // Counts the clear bits of $Bitmap; 0 when it cannot be read.
  uint64_t CountFreeClusters();
  // Raw volume bytes, within VolumeSize().
  bool ReadVolume(uint64_t offset, void* buffer, uint32_t size);

 private:
  bool ParseBootSector(const uint8_t* sector);
  bool MapMft();
  bool ReadRuns(const std::vector<CRun>& runs, uint64_t offset, uint8_t* buffer, uint32_t size);
  bool ApplyFixups(std::vector<uint8_t>* record) const;
  bool ReadAttributeList(const CAttribute& attribute, std::vector<uint8_t>* list);
  bool ReadNonResident(const CAttribute& attribute, uint64_t limit, std::vector<uint8_t>* bytes);

  std::unique_ptr<CByteSource> m_file;
  CNtfsGeometry m_geometry;
  std::vector<CRun> m_mftRuns;
  uint64_t m_recordCount = 0;
  uint64_t m_mftValidLength = 0;
  uint64_t m_volumeSize = 0;
  uint64_t m_clusterLimit = 0;
  // The last chunk of the $MFT read, so that walking the table reads it in large pieces.
  uint64_t m_cachedChunk = UINT64_MAX;
  std::vector<uint8_t> m_chunk;
};

}  // namespace drawfind
