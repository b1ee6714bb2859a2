/*
 * Reads one file's times, attributes and size from its NTFS master file table record, fetched with
 * the get-file-record control call into the slot's record buffer and copied out into a vector.
 * Every attribute walk goes through RecordView, so offsets and lengths taken from the record are
 * checked against the bytes actually returned. Times and attributes come from the file name
 * attribute. The size comes from that attribute's own copy; failing that, from the data attribute;
 * failing that, from the attribute list. That list may itself be non-resident, read run by run
 * from raw clusters, and its first data entry names another record to read.
 */
#include "drawfind/search/file_details.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "drawfind/volume/ntfs_control.h"

namespace drawfind {

namespace {

// NTFS attribute type codes; kEnd is the marker that ends the attribute sequence of a record.
constexpr uint32_t kFileName = 0x30, kData = 0x80, kAttributeList = 0x20, kEnd = 0xFFFFFFFF;

// memcpy allows reading from any byte offset without alignment.
uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// A bounded view of one file record.
struct RecordView {
  const uint8_t* bytes;
  uint32_t size;

  // Offset of the first attribute at or after `from` whose type is >= type (or kEnd), or 0.
  uint32_t FindFrom(uint32_t from, uint32_t type, uint32_t* foundType) const {
    uint32_t offset = from;
    while (offset + 8 <= size) {
      uint32_t t = Load32(bytes + offset);
      if (t == kEnd || t >= type) {
        *foundType = t;
        return offset;
      }
      uint32_t length = Load32(bytes + offset + 4);
      // A length below 8 would not move the walk forward; one past the record's end would read
      // outside it.
      if (length < 8 || length > size - offset) return 0;
      offset += length;
    }
    return 0;
  }
  // The record header keeps the first attribute's offset at 0x14.
  uint32_t First() const { return size >= 0x16 ? Load16(bytes + 0x14) : 0; }
  bool Has(uint32_t offset, uint32_t bytesNeeded) const {
    // Written as a subtraction so that offset plus bytesNeeded cannot wrap.
    return offset <= size && bytesNeeded <= size - offset;
  }
};

// Size from the first attribute of type data (or the end) at or after `from`.
bool SizeFromData(const RecordView& r, uint32_t from, uint64_t* size) {
  uint32_t type = 0;
  uint32_t at = r.FindFrom(from, kData, &type);
  // Byte 8 of an attribute header is its non-resident flag, so at least 9 bytes must be present.
  if (at == 0 || type != kData || !r.Has(at, 9)) return false;
  bool nonResident = r.bytes[at + 8] != 0;
  if (nonResident) {
    // Non-resident headers hold the data size at 0x30; resident ones hold the value length at
    // 0x10.
    if (!r.Has(at, 0x38)) return false;
    *size = Load64(r.bytes + at + 0x30);
  } else {
    if (!r.Has(at, 0x14)) return false;
    *size = Load32(r.bytes + at + 0x10);
  }
  return true;
}

bool ReadRecord(CDatabase* database, uint32_t slot, uint64_t recordNumber,
                std::vector<uint8_t>* out) {
  CVolumeSlot& s = database->slot(slot);
  // A slot without a device or buffer has no volume opened.
  if (!s.device || !s.recordBuffer) return false;
  int64_t input = static_cast<int64_t>(recordNumber);
  uint32_t returned = 0, error = 0;
  if (!s.device->Control(kFsctlGetNtfsFileRecord, &input, sizeof input, s.recordBuffer,
                         s.recordBufferSize, &returned, &error) ||
      returned <= kFileRecordOutputHeader) {
    return false;
  }
  // For a record no longer in use the driver hands back the nearest one below it: another file.
  constexpr uint64_t kRecordNumberBits = 0x0000FFFFFFFFFFFFull;
  // Only the low 48 bits are the record number; the top 16 hold its sequence number.
  if ((Load64(s.recordBuffer) & kRecordNumberBits) != recordNumber) return false;
  // Clamped so a larger reported count never copies past the buffer.
  if (returned > s.recordBufferSize) returned = s.recordBufferSize;
  out->assign(s.recordBuffer + kFileRecordOutputHeader, s.recordBuffer + returned);
  return true;
}

// The whole value of a non-resident attribute, through all its runs. A list of many names spans
// several clusters and its data entry comes last, so reading only the first cluster would miss
// it.
bool ReadNonResidentValue(CDatabase* database, uint32_t slot, const RecordView& r, uint32_t at,
                          std::vector<uint8_t>* value) {
  constexpr uint64_t kMaxValue = 1u << 20;  // far above any attribute list NTFS writes
  if (!r.Has(at, 0x38)) return false;
  uint32_t attributeEnd = at + Load32(r.bytes + at + 4);
  if (attributeEnd > r.size || attributeEnd < at + 0x38) return false;
  uint64_t size = Load64(r.bytes + at + 0x30);
  CVolumeSlot& s = database->slot(slot);
  uint32_t cluster = s.bytesPerCluster;
  // A zero cluster size would make every run empty, and the 2 MiB cap keeps clusters times cluster
  // within 64 bits.
  if (size > kMaxValue || cluster == 0 || cluster > (1u << 21)) return false;
  value->assign(size, 0);
  uint64_t filled = 0;
  int64_t lcn = 0;
  // The run list starts at the offset stored at 0x20. Each header's low nibble is the length
  // field's size and its high nibble the offset field's size. For example, 0x21 0x04 0x00 0x10 is
  // 4 clusters starting 0x1000 clusters past the previous run.
  for (uint32_t p = at + Load16(r.bytes + at + 0x20); filled < size && p < attributeEnd;) {
    uint8_t header = r.bytes[p];
    uint32_t lengthSize = header & 0x0F, offsetSize = header >> 4;
    if (header == 0 || lengthSize == 0 || lengthSize > 8 || offsetSize > 8 ||
        p + 1 + lengthSize + offsetSize > attributeEnd) {
      break;
    }
    const uint8_t* field = r.bytes + p + 1;
    uint64_t clusters = 0;
    for (uint32_t i = 0; i < lengthSize; ++i) clusters |= uint64_t{field[i]} << (8 * i);
    if (clusters > kMaxValue) return false;
    uint64_t bytes = std::min<uint64_t>(clusters * cluster, size - filled);
    // A run with no offset field is sparse: its bytes stay zero and only filled advances.
    if (offsetSize > 0) {
      const uint8_t* o = field + lengthSize;
      uint64_t raw = 0;
      for (uint32_t i = 0; i < offsetSize; ++i) raw |= uint64_t{o[i]} << (8 * i);
      // The offset is a signed delta from the previous run's cluster, so one byte 0xF0 moves back
      // 16 clusters.
      if (offsetSize < 8 && (o[offsetSize - 1] & 0x80)) raw |= ~uint64_t{0} << (8 * offsetSize);
      lcn += static_cast<int64_t>(raw);
      if (lcn < 0) return false;
      // Whole clusters, as a raw volume reads; the tail beyond the value is dropped.
      std::vector<uint8_t> run((bytes + cluster - 1) / cluster * cluster);
      uint32_t error = 0;
      if (!s.device->Read(static_cast<uint64_t>(lcn) * cluster, run.data(),
                          static_cast<uint32_t>(run.size()), &error)) {
        return false;
      }
      std::memcpy(value->data() + filled, run.data(), bytes);
    }
    filled += bytes;
    p += 1 + lengthSize + offsetSize;
  }
  // False when the run list ends before covering the whole value.
  return filled == size;
}

// The size through the attribute list: its first data entry names the record to read.
bool SizeFromAttributeList(CDatabase* database, uint32_t slot, const RecordView& r, uint32_t listAt,
                           uint64_t* size) {
  std::vector<uint8_t> list;
  if (!r.Has(listAt, 0x18)) return false;
  // A resident list is copied straight from the record once its bounds are checked.
  if (r.bytes[listAt + 8] == 0) {
    uint32_t valueLength = Load32(r.bytes + listAt + 0x10);
    uint32_t valueOffset = Load16(r.bytes + listAt + 0x14);
    if (!r.Has(listAt + valueOffset, valueLength)) return false;
    const uint8_t* value = r.bytes + listAt + valueOffset;
    list.assign(value, value + valueLength);
  } else if (!ReadNonResidentValue(database, slot, r, listAt, &list)) {
    return false;
  }
  for (uint32_t offset = 0; offset + 0x18 <= list.size();) {
    uint32_t type = Load32(list.data() + offset);
    uint32_t length = Load16(list.data() + offset + 4);
    if (type == kData) {
      uint64_t reference = Load64(list.data() + offset + 0x10) & 0xFFFFFFFFFFFFull;
      std::vector<uint8_t> other;
      if (!ReadRecord(database, slot, reference, &other)) return false;
      RecordView view{other.data(), static_cast<uint32_t>(other.size())};
      return SizeFromData(view, view.First(), size);
    }
    // An entry shorter than its 0x18-byte header would stop the walk from moving forward.
    if (length < 0x18) return false;
    offset += length;
  }
  return false;
}

}  // namespace

bool ReadFileDetails(CDatabase* database, uint32_t slot, uint32_t recordNumber, bool wantSize,
                     FileDetails* details) {
  *details = FileDetails();
  std::vector<uint8_t> record;
  if (slot >= kVolumeSlots || !ReadRecord(database, slot, recordNumber, &record)) return false;
  RecordView r{record.data(), static_cast<uint32_t>(record.size())};
  uint32_t type = 0;
  uint32_t nameAt = r.FindFrom(r.First(), kFileName, &type);
  if (nameAt == 0 || type != kFileName || !r.Has(nameAt, 0x16)) return false;
  uint32_t value = nameAt + Load16(r.bytes + nameAt + 0x14);
  // The value must reach the attribute flags at 0x38.
  if (!r.Has(value, 0x3C)) return false;
  details->created = Load64(r.bytes + value + 8);
  details->modified = Load64(r.bytes + value + 0x18);
  details->accessed = Load64(r.bytes + value + 0x20);
  details->attributes = Load32(r.bytes + value + 0x38);
  if (!wantSize) return true;
  uint64_t size = Load64(r.bytes + value + 0x30);
  // The file name attribute's size copy counts only when non-zero; otherwise the data attribute,
  // which sorts after it, is searched from here.
  if (size != 0) {
    details->size = size;
    return true;
  }
  if (SizeFromData(r, nameAt, &details->size)) return true;
  // The attribute list sorts before the file name, so it is searched from the first attribute.
  uint32_t listAt = r.FindFrom(r.First(), kAttributeList, &type);
  if (listAt != 0 && type == kAttributeList) {
    // The result is ignored: on failure the size stays 0 and the times still count.
    SizeFromAttributeList(database, slot, r, listAt, &details->size);
  }
  return true;
}

}  // namespace drawfind
