/*
 * Parses an NTFS volume image. The boot sector gives the geometry, and record 0 of the master file
 * table gives the runs that map the table itself, extended through its attribute list when the
 * table is fragmented. Record reads then go through those runs, with a 64 KiB chunk cache and
 * update sequence fixups. CAttributeWalker steps through a record's attributes with bounds checks,
 * and DecodeRuns turns mapping pairs into cluster runs. ReadFileEntry and CountFreeClusters build
 * on ReadRecord. Open must succeed before any other call, because it sets the file, geometry,
 * cluster limit, table runs and record count that every read depends on.
 */
#include "drawfind/volume/ntfs_image.h"

#include <algorithm>
#include <cstring>

#include "drawfind/volume/ntfs_control.h"

namespace drawfind {
namespace {

// Update sequence fixups protect every 512-byte stride of a record, whatever the sector size.
constexpr uint32_t kFixupStride = 512;
// Size of the slice of the table that ReadRecord reads and keeps at once. With 1024-byte records,
// one chunk holds 64 records.
constexpr uint64_t kMftChunkSize = 64 * 1024;
// Attribute lists are at most a few hundred KiB on real volumes; anything larger is damage.
constexpr uint64_t kAttributeListLimit = 4 * 1024 * 1024;
// Distinct extension records one file may name through its attribute list.
constexpr size_t kExtensionRecordLimit = 4096;

// Reads a value from any byte position; copying avoids the unaligned access and aliasing that a
// pointer cast would bring.
template <class T>
T Load(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

bool IsPowerOfTwo(uint64_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

// One $FILE_NAME value, checked against its length.
struct CFileNameValue {
  uint64_t parentReference = 0;
  uint8_t nameSpace = 0;
  // Points into the attribute's value inside the record buffer, so it is valid only while that
  // buffer lives. nameLength counts UTF-16 units, not bytes.
  const uint8_t* name = nullptr;
  uint8_t nameLength = 0;
};
// Namespace codes found at byte 0x41 of a $FILE_NAME value. ReadFileEntry prefers 1 or 3, falls
// back to 0, and drops 2.
constexpr uint8_t kNameSpacePosix = 0;
constexpr uint8_t kNameSpaceWin32 = 1;
constexpr uint8_t kNameSpaceDos = 2;
constexpr uint8_t kNameSpaceWin32AndDos = 3;

// Takes the parent reference from offset 0, the name length in UTF-16 units from 0x40, the
// namespace from 0x41 and the text from 0x42 of a resident value. It returns false for a
// non-resident value, a value shorter than the fixed part, a name that overruns the value, or an
// empty name. The fields may already be filled when it returns false. Example: a 5-unit name needs
// 0x42 + 10 = 76 bytes.
bool ParseFileName(const CAttribute& attribute, CFileNameValue* name) {
  if (attribute.nonResident || attribute.valueLength < 0x42) return false;
  const uint8_t* value = attribute.value;
  name->parentReference = Load<uint64_t>(value);
  name->nameLength = value[0x40];
  name->nameSpace = value[0x41];
  name->name = value + 0x42;
  return 0x42u + 2u * name->nameLength <= attribute.valueLength && name->nameLength > 0;
}

}  // namespace

// Appends runs starting at startVcn. Each pair opens with a header byte: its low nibble is the
// byte count of the length, its high nibble that of the signed LCN delta. A zero header or the end
// of the buffer stops decoding. Example: header 0x21 followed by 0x10, 0x00, 0x04 gives 16
// clusters at LCN 0x400. On a malformed pair it returns false, leaving the runs already appended
// in place.
bool DecodeRuns(const uint8_t* pairs, size_t size, uint64_t startVcn, uint64_t totalClusters,
                std::vector<CRun>* runs) {
  uint64_t vcn = startVcn;
  int64_t lcn = 0;
  size_t at = 0;
  while (at < size && pairs[at] != 0) {
    uint8_t lengthBytes = pairs[at] & 0x0F;
    uint8_t offsetBytes = pairs[at] >> 4;
    ++at;
    // A run needs a length, and more than 8 bytes cannot fit in 64 bits.
    if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8) return false;
    // Both fields must lie inside the buffer before either is read.
    if (size - at < static_cast<size_t>(lengthBytes) + offsetBytes) return false;
    uint64_t length = 0;
    for (int i = lengthBytes - 1; i >= 0; --i) length = (length << 8) | pairs[at + i];
    at += lengthBytes;
    CRun run;
    run.vcn = vcn;
    run.length = length;
    // Rejecting zero lengths and lengths beyond the volume bounds every length that later
    // arithmetic uses.
    if (length == 0 || length > totalClusters) return false;
    // A missing offset field marks a sparse run. lcn stays unchanged, so the next delta is still
    // relative to the last allocated run.
    if (offsetBytes == 0) {
      run.sparse = true;
    } else {
      // A signed little-endian delta from the previous run's start.
      uint64_t delta = pairs[at + offsetBytes - 1] & 0x80 ? ~0ull : 0;
      // delta starts as all ones when the top byte's sign bit is set, so the bytes shifted in
      // sign-extend it. Example: the single byte 0xF0 gives -16.
      for (int i = offsetBytes - 1; i >= 0; --i) delta = (delta << 8) | pairs[at + i];
      at += offsetBytes;
      // Unsigned addition wraps like two's complement without signed overflow. The check below
      // then requires the whole run to lie within totalClusters.
      lcn = static_cast<int64_t>(static_cast<uint64_t>(lcn) + delta);
      if (lcn < 0 || static_cast<uint64_t>(lcn) >= totalClusters ||
          length > totalClusters - static_cast<uint64_t>(lcn)) {
        return false;
      }
      run.lcn = static_cast<uint64_t>(lcn);
    }
    // Keeps VCNs below 2^62 so that vcn + length cannot overflow.
    if (vcn > (1ull << 62) - length) return false;
    vcn += length;
    runs->push_back(run);
  }
  return true;
}

// Starts at the first attribute offset (record byte 0x14) and ends at the smaller of the record's
// used size (byte 0x18) and the buffer size.
CAttributeWalker::CAttributeWalker(const std::vector<uint8_t>& record) : m_record(record) {
  if (record.size() < 0x30) return;
  m_offset = Load<uint16_t>(record.data() + 0x14);
  m_end = std::min<uint32_t>(Load<uint32_t>(record.data() + 0x18),
                             static_cast<uint32_t>(record.size()));
}

// Yields the attribute at the current offset and advances past it. It stops at the end marker, at
// fewer than 16 bytes left, or at any length or offset that would reach past the used part of the
// record, so every pointer it hands out stays inside the record. A failed call leaves the offset
// unchanged, so later calls fail too. Resident attributes get a value; non-resident ones get their
// VCN range, sizes and mapping pairs, which run to the attribute's end.
bool CAttributeWalker::Next(CAttribute* attribute) {
  if (m_offset >= m_end || m_end - m_offset < 16) return false;
  const uint8_t* header = m_record.data() + m_offset;
  uint32_t type = Load<uint32_t>(header);
  uint32_t length = Load<uint32_t>(header + 4);
  // A length of at least 16 also guarantees that each step moves forward.
  if (type == kAttributeEnd || length < 16 || length > m_end - m_offset) return false;
  CAttribute found;
  found.type = type;
  found.header = header;
  found.length = length;
  found.nonResident = header[8] != 0;
  found.nameLength = header[9];
  found.id = Load<uint16_t>(header + 14);
  uint32_t nameOffset = Load<uint16_t>(header + 10);
  if (found.nameLength != 0 && nameOffset + 2u * found.nameLength > length) return false;
  if (!found.nonResident) {
    if (length < 0x18) return false;
    found.valueLength = Load<uint32_t>(header + 0x10);
    uint32_t valueOffset = Load<uint16_t>(header + 0x14);
    if (valueOffset > length || found.valueLength > length - valueOffset) return false;
    found.value = header + valueOffset;
  } else {
    // 0x40 bytes cover every non-resident field read below.
    if (length < 0x40) return false;
    found.startVcn = Load<uint64_t>(header + 0x10);
    found.lastVcn = Load<uint64_t>(header + 0x18);
    uint32_t pairsOffset = Load<uint16_t>(header + 0x20);
    found.allocatedSize = Load<uint64_t>(header + 0x28);
    found.dataSize = Load<uint64_t>(header + 0x30);
    found.initializedSize = Load<uint64_t>(header + 0x38);
    if (pairsOffset > length) return false;
    found.pairs = header + pairsOffset;
    found.pairsLength = length - pairsOffset;
  }
  m_offset += length;
  *attribute = found;
  return true;
}

// Takes ownership of the source, then reads the boot sector and maps the table. error is written
// only on failure: kErrorUnrecognizedVolume for an unreadable or foreign boot sector,
// kErrorDiskCorrupt for a table that cannot be mapped.
bool CNtfsImage::Open(std::unique_ptr<CByteSource> file, uint32_t* error) {
  m_file = std::move(file);
  uint8_t sector[512];
  if (!m_file->ReadAt(0, sector, sizeof(sector)) || !ParseBootSector(sector)) {
    *error = kErrorUnrecognizedVolume;
    return false;
  }
  if (!MapMft()) {
    *error = kErrorDiskCorrupt;
    return false;
  }
  return true;
}

bool CNtfsImage::ParseBootSector(const uint8_t* sector) {
  if (std::memcmp(sector + 3, "NTFS    ", 8) != 0 || Load<uint16_t>(sector + 510) != 0xAA55) {
    return false;
  }
  CNtfsGeometry g;
  g.bytesPerSector = Load<uint16_t>(sector + 0x0B);
  if (!IsPowerOfTwo(g.bytesPerSector) || g.bytesPerSector < 256 || g.bytesPerSector > 4096) {
    return false;
  }
  uint8_t sectorsCode = sector[0x0D];
  // Codes above 0x80 give the cluster size as a negative power of two (large clusters).
  uint32_t shift = 0;
  // Byte 0x0D is sectors per cluster. Example: 0x08 with 512-byte sectors gives shift 3 and
  // 4096-byte clusters, while 0xF4 gives shift 12.
  if (sectorsCode > 0x80) {
    shift = 256 - sectorsCode;
    if (shift > 12) return false;
  } else {
    if (!IsPowerOfTwo(sectorsCode)) return false;
    while ((1u << shift) < sectorsCode) ++shift;
  }
  uint64_t clusterBytes = static_cast<uint64_t>(g.bytesPerSector) << shift;
  if (clusterBytes > (2u << 20)) return false;
  g.bytesPerCluster = static_cast<uint32_t>(clusterBytes);
  g.totalSectors = Load<uint64_t>(sector + 0x28);
  g.mftLcn = Load<uint64_t>(sector + 0x30);
  g.mftMirrorLcn = Load<uint64_t>(sector + 0x38);
  // A positive code counts clusters per record; a negative code -n means 2^n bytes, so -10 (0xF6)
  // gives 1024. Any other code leaves 0, which the check below refuses.
  int8_t recordCode = static_cast<int8_t>(sector[0x40]);
  uint64_t recordBytes = 0;
  if (recordCode > 0) {
    recordBytes = static_cast<uint64_t>(recordCode) * g.bytesPerCluster;
  } else if (recordCode >= -16 && recordCode <= -9) {
    recordBytes = 1ull << -recordCode;
  }
  if (!IsPowerOfTwo(recordBytes) || recordBytes < kFixupStride || recordBytes > 65536) {
    return false;
  }
  g.bytesPerRecord = static_cast<uint32_t>(recordBytes);
  g.serialNumber = Load<uint64_t>(sector + 0x48);
  // The same shift that turns sectors into bytes per cluster turns the sector count into clusters.
  g.totalClusters = g.totalSectors >> shift;
  if (g.totalClusters == 0 || g.mftLcn >= g.totalClusters) return false;
  // The volume spans the counted sectors plus the backup boot sector behind them.
  uint64_t fileSize = m_file->Size();
  // An image shorter than the counted sectors is cut to the whole sectors it holds. Example:
  // 512-byte sectors, 1000 sectors and a 600000-byte file give 1171 whole sectors in the file,
  // more than 1000, so the volume is 1001 * 512 = 512512 bytes.
  if (g.totalSectors >= fileSize / g.bytesPerSector) {
    m_volumeSize = fileSize / g.bytesPerSector * g.bytesPerSector;
  } else {
    m_volumeSize = (g.totalSectors + 1) * g.bytesPerSector;
  }
  m_geometry = g;
  // Runs are checked against what the image holds, which also keeps every byte offset
  // computed from a cluster number within 64 bits.
  m_clusterLimit = std::min(g.totalClusters, (m_volumeSize + clusterBytes - 1) / clusterBytes);
  return m_clusterLimit > g.mftLcn;
}

// Every image read passes here. Ranges beyond m_volumeSize are refused, and the subtraction form
// cannot overflow.
bool CNtfsImage::ReadVolume(uint64_t offset, void* buffer, uint32_t size) {
  if (offset > m_volumeSize || size > m_volumeSize - offset) return false;
  return m_file->ReadAt(offset, buffer, size);
}

// Reads size bytes starting at byte offset of the stream the runs map, crossing runs as needed. A
// binary search finds the last run starting at or before the offset's cluster, so runs must be in
// rising VCN order. A cluster in no run fails the read, and sparse runs read as zeros.
bool CNtfsImage::ReadRuns(const std::vector<CRun>& runs, uint64_t offset, uint8_t* buffer,
                          uint32_t size) {
  const uint64_t clusterBytes = m_geometry.bytesPerCluster;
  while (size > 0) {
    uint64_t vcn = offset / clusterBytes;
    auto after = std::upper_bound(runs.begin(), runs.end(), vcn,
                                  [](uint64_t v, const CRun& run) { return v < run.vcn; });
    if (after == runs.begin()) return false;
    const CRun& run = *(after - 1);
    if (vcn - run.vcn >= run.length) return false;
    // Bytes left in this run from offset. Example: entering a 4-cluster run of 4096-byte clusters
    // at its second cluster, 100 bytes in, leaves 3 * 4096 - 100 = 12188.
    uint64_t rest = (run.length - (vcn - run.vcn)) * clusterBytes - offset % clusterBytes;
    uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(size, rest));
    if (run.sparse) {
      std::memset(buffer, 0, piece);
    } else {
      uint64_t position = (run.lcn + (vcn - run.vcn)) * clusterBytes + offset % clusterBytes;
      if (!ReadVolume(position, buffer, piece)) return false;
    }
    buffer += piece;
    offset += piece;
    size -= piece;
  }
  return true;
}

// Requires the FILE signature and an update sequence array with one entry per 512-byte stride plus
// the check value, so a 1024-byte record needs a count of 3. Each stride must end in the check
// value, or the record is torn and refused. Otherwise the stored entries replace those last two
// bytes.
bool CNtfsImage::ApplyFixups(std::vector<uint8_t>* record) const {
  uint8_t* bytes = record->data();
  uint32_t size = static_cast<uint32_t>(record->size());
  if (std::memcmp(bytes, "FILE", 4) != 0) return false;
  uint32_t usaOffset = Load<uint16_t>(bytes + 4);
  uint32_t usaCount = Load<uint16_t>(bytes + 6);
  if (usaCount != size / kFixupStride + 1 || usaOffset + 2 * usaCount > size) return false;
  uint16_t check = Load<uint16_t>(bytes + usaOffset);
  for (uint32_t i = 1; i < usaCount; ++i) {
    uint8_t* tail = bytes + i * kFixupStride - 2;
    if (Load<uint16_t>(tail) != check) return false;
    std::memcpy(tail, bytes + usaOffset + 2 * i, 2);
  }
  return true;
}

// Record 0 is read directly at the table's first cluster, since no runs are known yet. Its
// unnamed, non-resident data piece starting at VCN 0 gives the first runs. Further pieces are
// accepted only when they start exactly where the mapped part ends.
bool CNtfsImage::MapMft() {
  const uint32_t recordBytes = m_geometry.bytesPerRecord;
  std::vector<uint8_t> record(recordBytes);
  // Guards the cluster-to-byte product against overflow.
  if (m_geometry.mftLcn > UINT64_MAX / m_geometry.bytesPerCluster) return false;
  if (!ReadVolume(m_geometry.mftLcn * m_geometry.bytesPerCluster, record.data(), recordBytes) ||
      !ApplyFixups(&record) || !(Load<uint16_t>(record.data() + 0x16) & kRecordInUse)) {
    return false;
  }
  CAttributeWalker walker(record);
  CAttribute attribute;
  CAttribute list;
  bool haveData = false;
  bool haveList = false;
  uint64_t dataSize = 0;
  while (walker.Next(&attribute)) {
    // Only the first attribute list and the first data piece starting at VCN 0 are used.
    if (attribute.type == kAttributeList && !haveList) {
      list = attribute;
      haveList = true;
    }
    if (attribute.type == kAttributeData && attribute.nameLength == 0 && attribute.nonResident &&
        attribute.startVcn == 0 && !haveData) {
      if (!DecodeRuns(attribute.pairs, attribute.pairsLength, 0, m_clusterLimit, &m_mftRuns)) {
        return false;
      }
      dataSize = attribute.dataSize;
      m_mftValidLength = attribute.initializedSize;
      haveData = true;
    }
  }
  if (!haveData || m_mftRuns.empty()) return false;
  for (const CRun& run : m_mftRuns) {
    if (run.sparse) return false;
  }
  // The table cannot be larger than the volume: runs that claim more (the same clusters over
  // and over) would make every walk of the table endless in practice.
  if (MftClusters() > m_clusterLimit) return false;
  // This provisional count lets ReadRecord reach extension records that lie in the part mapped so
  // far.
  m_recordCount = MftClusters() * m_geometry.bytesPerCluster / recordBytes;

  // A fragmented table continues in extension records named by the attribute list; each is
  // read through the part of the table mapped so far, in rising VCN order.
  if (haveList) {
    std::vector<uint8_t> entries;
    if (!ReadAttributeList(list, &entries)) return false;
    std::vector<uint8_t> extension;
    // An entry holds its type at 0, length at 4, name length at 6, starting VCN at 8 and segment
    // reference at 0x10. 0x1A bytes is the shortest entry read here, and a bad length ends the
    // walk.
    for (size_t at = 0; at + 0x1A <= entries.size();) {
      const uint8_t* entry = entries.data() + at;
      uint16_t entryLength = Load<uint16_t>(entry + 4);
      if (entryLength < 0x1A || entryLength > entries.size() - at) break;
      at += entryLength;
      uint64_t segment = Load<uint64_t>(entry + 0x10) & kFileReferenceRecordMask;
      uint64_t startVcn = Load<uint64_t>(entry + 8);
      if (Load<uint32_t>(entry) != kAttributeData || entry[6] != 0 || segment == 0) continue;
      // Pieces that do not continue the mapped clusters exactly are skipped, which also drops
      // duplicate and out-of-order entries.
      if (startVcn != MftClusters()) continue;
      // Runs may have grown on the previous entry, so the count is refreshed and the cache is
      // dropped; a chunk read under the smaller count may be short.
      m_recordCount = MftClusters() * m_geometry.bytesPerCluster / recordBytes;
      m_cachedChunk = UINT64_MAX;
      // An unreadable extension record is skipped rather than failing the mapping.
      if (!ReadRecord(segment, &extension)) continue;
      CAttributeWalker extensionWalker(extension);
      while (extensionWalker.Next(&attribute)) {
        if (attribute.type == kAttributeData && attribute.nameLength == 0 &&
            attribute.nonResident && attribute.startVcn == startVcn) {
          std::vector<CRun> more;
          // A piece whose pairs fail to decode is dropped, but the search in this record still
          // ends.
          if (DecodeRuns(attribute.pairs, attribute.pairsLength, startVcn, m_clusterLimit, &more)) {
            for (const CRun& run : more) {
              if (run.sparse) return false;
            }
            m_mftRuns.insert(m_mftRuns.end(), more.begin(), more.end());
            if (MftClusters() > m_clusterLimit) return false;
          }
          break;
        }
      }
    }
  }
  uint64_t mappedBytes = MftClusters() * m_geometry.bytesPerCluster;
  // The data size caps the count, so slack clusters at the end yield no records. Example: a data
  // size of 262144 with 1024-byte records gives 256.
  m_recordCount = std::min(dataSize, mappedBytes) / recordBytes;
  m_cachedChunk = UINT64_MAX;
  return m_recordCount > 0;
}

// The VCN just past the last run, which is the number of clusters mapped so far.
uint64_t CNtfsImage::MftClusters() const {
  return m_mftRuns.empty() ? 0 : m_mftRuns.back().vcn + m_mftRuns.back().length;
}

// Records are powers of two no larger than a chunk, so a record never straddles two chunks. The
// last chunk read stays in m_chunk, so neighbouring records cost one image read per chunk, and the
// final chunk is cut at the end of the table. A failed chunk read leaves the cache empty.
bool CNtfsImage::ReadRecord(uint64_t n, std::vector<uint8_t>* record) {
  if (n >= m_recordCount) return false;
  const uint32_t recordBytes = m_geometry.bytesPerRecord;
  record->resize(recordBytes);
  uint64_t offset = n * recordBytes;
  uint64_t chunkIndex = offset / kMftChunkSize;
  if (chunkIndex != m_cachedChunk) {
    uint64_t chunkStart = chunkIndex * kMftChunkSize;
    uint64_t chunkBytes =
        std::min<uint64_t>(kMftChunkSize, m_recordCount * recordBytes - chunkStart);
    m_chunk.resize(chunkBytes);
    m_cachedChunk =
        ReadRuns(m_mftRuns, chunkStart, m_chunk.data(), static_cast<uint32_t>(chunkBytes))
            ? chunkIndex
            : UINT64_MAX;
  }
  bool read = false;
  if (m_cachedChunk == chunkIndex) {
    std::memcpy(record->data(), m_chunk.data() + (offset - chunkIndex * kMftChunkSize),
                recordBytes);
    read = true;
  } else {
    // A damaged piece elsewhere in the chunk must not hide this record.
    read = ReadRuns(m_mftRuns, offset, record->data(), recordBytes);
  }
  return read && ApplyFixups(record);
}

// Reads a whole value, but only when it starts at VCN 0 and its data size is within limit. With
// kAttributeListLimit, the size also fits the 32-bit length ReadRuns takes.
bool CNtfsImage::ReadNonResident(const CAttribute& attribute, uint64_t limit,
                                 std::vector<uint8_t>* bytes) {
  if (!attribute.nonResident || attribute.startVcn != 0 || attribute.dataSize > limit) {
    return false;
  }
  std::vector<CRun> runs;
  if (!DecodeRuns(attribute.pairs, attribute.pairsLength, 0, m_clusterLimit, &runs)) {
    return false;
  }
  bytes->resize(attribute.dataSize);
  return attribute.dataSize == 0 ||
         ReadRuns(runs, 0, bytes->data(), static_cast<uint32_t>(attribute.dataSize));
}

bool CNtfsImage::ReadAttributeList(const CAttribute& attribute, std::vector<uint8_t>* list) {
  if (!attribute.nonResident) {
    list->assign(attribute.value, attribute.value + attribute.valueLength);
    return true;
  }
  return ReadNonResident(attribute, kAttributeListLimit, list);
}

// Only in-use base records qualify; a nonzero base reference at 0x20 marks an extension record.
// Attributes and the security id come from $STANDARD_INFORMATION, and the name from $FILE_NAME
// values in the record and its extension records. It returns false for the root, for unreadable,
// free or extension records, and when no Win32 or POSIX name exists.
bool CNtfsImage::ReadFileEntry(uint64_t n, CFileEntry* entry) {
  std::vector<uint8_t> record;
  if (n == kRootRecordNumber || !ReadRecord(n, &record)) return false;
  uint16_t flags = Load<uint16_t>(record.data() + 0x16);
  if (!(flags & kRecordInUse) ||
      (Load<uint64_t>(record.data() + 0x20) & kFileReferenceRecordMask)) {
    return false;
  }
  uint32_t standardAttributes = 0;
  uint32_t securityId = 0;
  bool haveStandard = false;
  // Names are kept as (namespace, parent, text); the first Win32 name wins, else the first
  // POSIX name. DOS-only short names are never listed.
  std::vector<std::pair<CFileNameValue, std::vector<uint8_t>>> names;
  std::vector<uint8_t> listBytes;
  bool haveList = false;

  // Names are copied out because the buffer holding an extension record is reused for the next
  // one.
  auto collectNames = [&names](const std::vector<uint8_t>& bytes) {
    CAttributeWalker walker(bytes);
    CAttribute attribute;
    while (walker.Next(&attribute)) {
      CFileNameValue name;
      if (attribute.type == kAttributeFileName && ParseFileName(attribute, &name) &&
          name.nameSpace != kNameSpaceDos) {
        std::vector<uint8_t> text(name.name, name.name + 2 * name.nameLength);
        names.emplace_back(name, std::move(text));
      }
    }
  };

  CAttributeWalker walker(record);
  CAttribute attribute;
  while (walker.Next(&attribute)) {
    // The attribute flags sit at 0x20. The security id at 0x34 exists only in the longer form of
    // at least 0x48 bytes.
    if (attribute.type == kAttributeStandardInformation && !attribute.nonResident &&
        !haveStandard && attribute.valueLength >= 0x24) {
      haveStandard = true;
      standardAttributes = Load<uint32_t>(attribute.value + 0x20);
      if (attribute.valueLength >= 0x48) securityId = Load<uint32_t>(attribute.value + 0x34);
    } else if (attribute.type == kAttributeList && !haveList) {
      // A list that cannot be read is ignored, leaving only the base record's names.
      haveList = ReadAttributeList(attribute, &listBytes);
    }
  }
  collectNames(record);

  if (haveList) {
    // Extension records named for $FILE_NAME values, each listed once and at most
    // kExtensionRecordLimit of them.
    std::vector<uint64_t> segments;
    for (size_t at = 0; at + 0x1A <= listBytes.size();) {
      const uint8_t* item = listBytes.data() + at;
      uint16_t itemLength = Load<uint16_t>(item + 4);
      if (itemLength < 0x1A || itemLength > listBytes.size() - at) break;
      at += itemLength;
      uint64_t segment = Load<uint64_t>(item + 0x10) & kFileReferenceRecordMask;
      if (Load<uint32_t>(item) == kAttributeFileName && segment != n &&
          std::find(segments.begin(), segments.end(), segment) == segments.end()) {
        if (segments.size() == kExtensionRecordLimit) break;
        segments.push_back(segment);
      }
    }
    std::vector<uint8_t> extension;
    for (uint64_t segment : segments) {
      if (!ReadRecord(segment, &extension)) continue;
      uint64_t base = Load<uint64_t>(extension.data() + 0x20) & kFileReferenceRecordMask;
      // Only in-use records whose base is n contribute, so list entries pointing at records now
      // used by another file add no names.
      if (!(Load<uint16_t>(extension.data() + 0x16) & kRecordInUse) || base != n) continue;
      collectNames(extension);
    }
  }

  const std::pair<CFileNameValue, std::vector<uint8_t>>* chosen = nullptr;
  for (const auto& name : names) {
    uint8_t space = name.first.nameSpace;
    if (space == kNameSpaceWin32 || space == kNameSpaceWin32AndDos) {
      chosen = &name;
      break;
    }
    if (space == kNameSpacePosix && !chosen) chosen = &name;
  }
  if (!chosen) return false;

  entry->recordNumber = n;
  entry->sequence = Load<uint16_t>(record.data() + 0x10);
  entry->parentReference = chosen->first.parentReference;
  // The directory flags NTFS keeps beside the Windows attributes are not Windows attributes.
  uint32_t attributes = standardAttributes & ~0x30000000u;
  if (flags & kRecordIsDirectory) attributes |= kFileAttributeDirectory;
  // An empty attribute set is reported as kFileAttributeNormal.
  entry->attributes = attributes ? attributes : kFileAttributeNormal;
  entry->securityId = securityId;
  const std::vector<uint8_t>& text = chosen->second;
  entry->name.resize(text.size() / 2);
  std::memcpy(entry->name.data(), text.data(), text.size());
  return true;
}

// Counts clear bits in the volume bitmap (record 6), one bit per cluster below m_clusterLimit,
// read in 64 KiB pieces. Bits past the last cluster in the final byte are masked off. Example: 20
// clusters take 3 bytes, and only the low 4 bits of the third byte count. An unreadable bitmap
// yields 0.
uint64_t CNtfsImage::CountFreeClusters() {
  std::vector<uint8_t> record;
  if (!ReadRecord(6, &record)) return 0;
  CAttributeWalker walker(record);
  CAttribute attribute;
  std::vector<CRun> runs;
  bool found = false;
  while (walker.Next(&attribute)) {
    if (attribute.type == kAttributeData && attribute.nameLength == 0 && attribute.nonResident &&
        attribute.startVcn == 0) {
      // Only the first unnamed piece starting at VCN 0 is decoded; a read beyond its runs fails
      // and yields 0.
      found = DecodeRuns(attribute.pairs, attribute.pairsLength, 0, m_clusterLimit, &runs);
      break;
    }
  }
  if (!found) return 0;
  const uint64_t total = m_clusterLimit;
  uint64_t used = 0;
  std::vector<uint8_t> piece(kMftChunkSize);
  for (uint64_t offset = 0; offset * 8 < total; offset += piece.size()) {
    uint64_t bytes = std::min<uint64_t>(piece.size(), (total + 7) / 8 - offset);
    if (!ReadRuns(runs, offset, piece.data(), static_cast<uint32_t>(bytes))) return 0;
    for (uint64_t i = 0; i < bytes; ++i) {
      uint8_t bits = piece[i];
      uint64_t firstCluster = (offset + i) * 8;
      if (total - firstCluster < 8)
        bits &= static_cast<uint8_t>((1u << (total - firstCluster)) - 1);
      used += static_cast<uint64_t>(__builtin_popcount(bits));
    }
  }
  return total - used;
}

}  // namespace drawfind
