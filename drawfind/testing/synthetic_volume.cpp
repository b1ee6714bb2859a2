/*
 * Implements a volume whose records are computed rather than stored. Each record's folder flag,
 * parent, name and extension come from hashing its number with the seed and a per-property salt,
 * so one seed always gives the same tree. Control answers volume data, an empty journal and
 * enumeration. PrepareEnumeration can build every enumeration answer for one buffer size ahead of
 * time. Control hands those answers back when a request starts exactly at a prepared batch, and
 * otherwise builds the answer on the spot.
 */
#include "drawfind/testing/synthetic_volume.h"

#include <algorithm>
#include <cstring>

namespace drawfind::test {

namespace {

const char* const kSyllables[] = {
    "con",    "fig",    "data", "win",  "sys",  "log",  "tmp",   "app",   "lib",  "net",
    "user",   "cache",  "doc",  "res",  "img",  "plan", "draw",  "new",   "old",  "main",
    "core",   "test",   "web",  "site", "x",    "64",   "86",    "v2",    "_",    "-",
    "setup",  "update", "file", "list", "map",  "view", "ms",    "micro", "soft", "intel",
    "driver", "font",   "icon", "help", "info", "base", "store", "pkg"};
constexpr size_t kSyllableCount = sizeof(kSyllables) / sizeof(kSyllables[0]);

// Extensions by weight: a steep head and a long tail.
struct Ext {
  const char* text;
  uint32_t weight;
};
// Weights are relative to their sum. The empty text gives a file with no extension.
const Ext kExtensions[] = {
    {"dll", 180}, {"", 60},         {"png", 90},  {"js", 70},  {"xml", 60}, {"txt", 45},
    {"h", 40},    {"exe", 35},      {"json", 35}, {"mui", 30}, {"cpp", 25}, {"html", 25},
    {"css", 20},  {"ico", 20},      {"gif", 18},  {"jpg", 18}, {"sys", 18}, {"inf", 15},
    {"cat", 15},  {"manifest", 14}, {"pdb", 12},  {"py", 12},  {"ini", 10}, {"lnk", 10},
    {"dwg", 10},  {"dxf", 6},       {"pdf", 8},   {"doc", 5},  {"docx", 5}, {"xlsx", 4},
    {"zip", 4},   {"log", 6},       {"dat", 6},   {"bin", 5},  {"cur", 3},  {"ttf", 3},
    {"mp3", 2},   {"mp4", 2},       {"bmp", 3},   {"cab", 3},  {"msi", 2},  {"DWG", 2}};
constexpr size_t kExtensionCount = sizeof(kExtensions) / sizeof(kExtensions[0]);

uint32_t TotalWeight() {
  uint32_t total = 0;
  for (const Ext& e : kExtensions) total += e.weight;
  return total;
}

// Alternating xor-shift and multiply steps spread each input bit over the output, so neighbouring
// record numbers give unrelated values.
uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

}  // namespace

uint64_t CSyntheticVolume::Hash(uint64_t record, uint64_t salt) const {
  // The salt selects a separate stream for each property: 1 for the folder flag, 2 and 3 for the
  // parent, 4 for the name shape, 5 for the extension, 10 and up for ideographs, 20 and up for
  // syllables, and 30 and up for capitals.
  return Mix(record * 0x9E3779B97F4A7C15ull ^ Mix(m_seed + salt));
}

bool CSyntheticVolume::IsFolder(uint64_t record) const {
  // The first eight records are always folders. After them, about one record in ten is a folder.
  return record < kFirstRecord + 8 || Hash(record, 1) % 10 == 0;
}

uint64_t CSyntheticVolume::Parent(uint64_t record) const {
  // Records at or below kFirstRecord, and about one in a thousand others, hang directly under
  // record 5.
  if (record <= kFirstRecord || Hash(record, 2) % 1000 == 0) return 5;
  // An earlier record, then down to the nearest folder at or below it.
  uint64_t span = record - kFirstRecord;
  uint64_t r = Hash(record, 3);
  // Bias towards recent folders, as files cluster in folders made around them.
  uint64_t back = (r & 1) ? r % (span < 4096 ? span : 4096) : r % span;
  uint64_t candidate = record - 1 - back;
  while (candidate > kFirstRecord && !IsFolder(candidate)) --candidate;
  return candidate >= kFirstRecord ? candidate : 5;
}

std::u16string CSyntheticVolume::Name(uint64_t record) const {
  uint64_t h = Hash(record, 4);
  std::u16string name;
  // About 15 in 100 names are 2 to 8 ideographs from U+4E00 to U+9FA5, and about a third of those
  // get "_" and a digit.
  if (h % 100 < 15) {
    // 2 to 8 common ideographs, sometimes with a number.
    uint64_t n = 2 + (h >> 8) % 7;
    for (uint64_t i = 0; i < n; ++i) {
      name += static_cast<char16_t>(0x4E00 + Hash(record, 10 + i) % (0x9FA5 - 0x4E00 + 1));
    }
    if ((h >> 16) % 3 == 0) name += u"_" + std::u16string(1, char16_t(u'0' + (h >> 20) % 10));
  } else {
    uint64_t n = 1 + (h >> 8) % 5;
    for (uint64_t i = 0; i < n; ++i) {
      const char* s = kSyllables[Hash(record, 20 + i) % kSyllableCount];
      bool upper = (Hash(record, 30 + i) & 7) == 0;
      for (const char* p = s; *p; ++p) {
        // Only a syllable's first character is capitalized, and only when it is at least 'a', so
        // syllables such as "64" or "_" stay as they are.
        name += static_cast<char16_t>(upper && p == s && *p >= 'a' ? *p - 32 : *p);
      }
    }
  }
  // Folders get no extension.
  if (IsFolder(record)) return name;
  // The total weight is computed once, on first use.
  static const uint32_t total = TotalWeight();
  uint32_t pick = static_cast<uint32_t>(Hash(record, 5) % total);
  for (const Ext& e : kExtensions) {
    // Weights are subtracted in table order until pick falls within one. For example, pick 200
    // passes dll (180) with 20 left, which falls within the 60 of the empty extension, so the name
    // gets no dot.
    if (pick < e.weight) {
      if (*e.text) {
        name += u'.';
        for (const char* p = e.text; *p; ++p) name += static_cast<char16_t>(*p);
      }
      break;
    }
    pick -= e.weight;
  }
  return name;
}

bool CSyntheticVolume::Control(uint32_t code, const void* in, uint32_t inSize, void* out,
                               uint32_t outSize, uint32_t* bytesReturned, uint32_t* error) {
  uint32_t ignored;
  if (!bytesReturned) bytesReturned = &ignored;
  *bytesReturned = 0;
  switch (code) {
    case kFsctlGetNtfsVolumeData: {
      if (outSize < sizeof(NTFS_VOLUME_DATA_BUFFER)) break;
      NTFS_VOLUME_DATA_BUFFER data{};
      data.BytesPerSector = 512;
      data.BytesPerCluster = 4096;
      data.BytesPerFileRecordSegment = 1024;
      data.ClustersPerFileRecordSegment = 0;
      // The valid MFT length covers every record number below kFirstRecord + m_count, at 1024
      // bytes each.
      data.MftValidDataLength = static_cast<int64_t>((kFirstRecord + m_count) * 1024);
      std::memcpy(out, &data, sizeof data);
      *bytesReturned = sizeof data;
      return true;
    }
    case kFsctlQueryUsnJournal: {
      if (outSize < sizeof(USN_JOURNAL_DATA)) break;
      USN_JOURNAL_DATA data{};
      // The journal id depends only on the seed. FirstUsn 0 and NextUsn 4096 match the read answer
      // below.
      data.UsnJournalID = 0x5EED0000 ^ m_seed;
      data.FirstUsn = 0;
      data.NextUsn = 4096;
      data.MaximumSize = 0x2000000;
      data.AllocationDelta = 0x400000;
      std::memcpy(out, &data, sizeof data);
      *bytesReturned = sizeof data;
      return true;
    }
    case kFsctlCreateUsnJournal:
    case kFsctlDeleteUsnJournal:
      // Creating or deleting the journal succeeds and changes nothing.
      return true;
    case kFsctlEnumUsnData: {
      if (inSize < sizeof(MFT_ENUM_DATA) || outSize < 8) break;
      MFT_ENUM_DATA request;
      std::memcpy(&request, in, sizeof request);
      // The sequence bits are dropped, and a start below the first record begins at it.
      uint64_t start = request.StartFileReferenceNumber & kFileReferenceRecordMask;
      if (start < kFirstRecord) start = kFirstRecord;
      // m_batches is ordered by start, because PrepareEnumeration appends increasing starts, so a
      // binary search finds an exact match.
      auto prepared =
          std::lower_bound(m_batches.begin(), m_batches.end(), start,
                           [](const Batch& b, uint64_t record) { return b.start < record; });
      // A prepared batch is used only for an exact start and only when it fits the caller's
      // buffer. Any other request is enumerated on the spot with the same layout.
      if (prepared != m_batches.end() && prepared->start == start &&
          prepared->bytes.size() <= outSize) {
        std::memcpy(out, prepared->bytes.data(), prepared->bytes.size());
        *bytesReturned = static_cast<uint32_t>(prepared->bytes.size());
        return true;
      }
      if (Enumerate(start, static_cast<uint8_t*>(out), outSize, bytesReturned)) return true;
      *error = kErrorHandleEof;
      return false;
    }
    case kFsctlReadUsnJournal: {
      if (outSize < 8) break;
      // Every read returns only the next USN 4096, so the journal never yields records.
      int64_t next = 4096;
      std::memcpy(out, &next, 8);
      *bytesReturned = 8;
      return true;
    }
    default:
      *error = kErrorInvalidFunction;
      return false;
  }
  *error = kErrorInsufficientBuffer;
  // This is reached through a break above, with the error set to insufficient buffer, when the
  // input or output was too small.
  return false;
}

bool CSyntheticVolume::Enumerate(uint64_t record, uint8_t* bytes, uint32_t outSize,
                                 uint32_t* bytesReturned) const {
  uint64_t end = kFirstRecord + m_count;
  // Enumeration ends only for a start at or past the last record.
  if (record >= end) return false;
  uint32_t offset = 8;
  for (; record < end; ++record) {
    std::u16string name = Name(record);
    uint32_t length = UsnRecordLength(static_cast<uint32_t>(name.size() * 2));
    // Records stop at the first one that would overrun the buffer. If even the first does not fit,
    // the answer holds just the 8-byte next number, equal to the start.
    if (offset + length > outSize) break;
    USN_RECORD_V2 r{};
    r.RecordLength = length;
    r.MajorVersion = 2;
    r.FileReferenceNumber = record | (uint64_t{1} << 48);
    r.ParentFileReferenceNumber = Parent(record) | (uint64_t{1} << 48);
    r.FileAttributes = IsFolder(record) ? kFileAttributeDirectory : kFileAttributeArchive;
    r.FileNameLength = static_cast<uint16_t>(name.size() * 2);
    r.FileNameOffset = kUsnRecordNameOffset;
    std::memcpy(bytes + offset, &r, kUsnRecordNameOffset);
    std::memcpy(bytes + offset + kUsnRecordNameOffset, name.data(), name.size() * 2);
    std::memset(bytes + offset + kUsnRecordNameOffset + name.size() * 2, 0,
                length - kUsnRecordNameOffset - name.size() * 2);
    offset += length;
  }
  // The next start is the first record not written.
  std::memcpy(bytes, &record, 8);
  *bytesReturned = offset;
  return true;
}

void CSyntheticVolume::PrepareEnumeration(uint32_t outSize) {
  m_batches.clear();
  // Each batch keeps the exact bytes Enumerate produced for outSize, so a later request of that
  // size gets identical answers without recomputing names and parents.
  std::vector<uint8_t> buffer(outSize);
  uint64_t start = kFirstRecord;
  uint32_t returned = 0;
  while (Enumerate(start, buffer.data(), outSize, &returned)) {
    m_batches.push_back({start, std::vector<uint8_t>(buffer.begin(), buffer.begin() + returned)});
    uint64_t next;
    std::memcpy(&next, buffer.data(), 8);
    // A batch that took no record returns next equal to start, and this check ends the loop
    // instead of repeating the same batch.
    if (next <= start) break;
    start = next;
  }
}

bool CSyntheticVolume::Read(uint64_t, void*, uint32_t, uint32_t* error) {
  *error = kErrorInvalidFunction;
  return false;
}

}  // namespace drawfind::test
