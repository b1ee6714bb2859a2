/*
 * Validates a PE image from its first bytes alone: the MZ start, the PE signature, the COFF
 * header's machine, section count and flags, the optional header's kind, then the section table,
 * each section's raw extent and the certificate entry against the file size. CHeadReader gives
 * bounds-checked little-endian reads within the head, and a field beyond it yields kCut or
 * kNotAProgram depending on whether the head is the whole file. The largest end of headers and
 * sections is reported as the image end.
 */
#include "update/core/pe_image.h"

#include <algorithm>
#include <cstring>

namespace update {

namespace {

// Offsets in the image headers (Microsoft's PE/COFF layout).
constexpr size_t kPeOffsetField = 0x3C;
constexpr size_t kCoffHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint16_t kExecutableImage = 0x0002;
constexpr uint16_t kDll = 0x2000;
constexpr uint16_t kMaxSections = 96;
constexpr uint32_t kCertificateDirectory = 4;

// Little-endian fields read within the head only; false when they lie beyond it.
class CHeadReader {
 public:
  explicit CHeadReader(std::string_view head) : m_head(head) {}
  bool Read16(uint64_t offset, uint16_t* value) const { return Read(offset, value, 2); }
  bool Read32(uint64_t offset, uint32_t* value) const { return Read(offset, value, 4); }
  bool Has(uint64_t offset, uint64_t size) const {
    // Written as a subtraction so offset plus size cannot wrap; an offset equal to the head's size
    // with size 0 still fits.
    return offset <= m_head.size() && size <= m_head.size() - offset;
  }

 private:
  template <typename T>
  bool Read(uint64_t offset, T* value, size_t size) const {
    if (!Has(offset, size)) return false;
    T result = 0;
    // Assembles bytes lowest first; the uint8_t cast keeps a char above 0x7F from sign-extending.
    for (size_t i = 0; i < size; ++i) result |= T(uint8_t(m_head[offset + i])) << (8 * i);
    *value = result;
    return true;
  }
  std::string_view m_head;
};

bool KnownMachine(uint16_t machine) {
  return machine == 0x014C || machine == 0x8664 || machine == 0xAA64;  // x86, x64, ARM64
}

}  // namespace

PeImage CheckPeImage(std::string_view head, uint64_t fileSize, uint64_t* imageEnd) {
  // A head longer than the file contradicts the caller's contract and counts as no program.
  if (head.size() > fileSize) return PeImage::kNotAProgram;
  CHeadReader reader(head);
  if (!reader.Has(0, 2) || head[0] != 'M' || head[1] != 'Z') return PeImage::kNotAProgram;
  // Headers that run past the end mean a cut file when the whole file lies within the head;
  // in a larger file they mean headers no program has.
  const PeImage beyondHead = head.size() < kPeHeadBytes ? PeImage::kCut : PeImage::kNotAProgram;
  uint32_t peOffset = 0;
  if (!reader.Read32(kPeOffsetField, &peOffset) || !reader.Has(peOffset, 4)) return beyondHead;
  // These four bytes were just checked to lie within the head.
  if (std::memcmp(head.data() + peOffset, "PE\0\0", 4) != 0) return PeImage::kNotAProgram;

  const uint64_t coff = uint64_t(peOffset) + 4;
  uint16_t machine = 0, sections = 0, optionalSize = 0, characteristics = 0;
  if (!reader.Read16(coff, &machine) || !reader.Read16(coff + 2, &sections) ||
      !reader.Read16(coff + 16, &optionalSize) || !reader.Read16(coff + 18, &characteristics)) {
    return beyondHead;
  }
  if (!KnownMachine(machine) || sections == 0 || sections > kMaxSections) {
    return PeImage::kNotAProgram;
  }
  if (!(characteristics & kExecutableImage) || (characteristics & kDll)) {
    return PeImage::kNotAProgram;
  }

  const uint64_t optional = coff + kCoffHeaderSize;
  uint16_t magic = 0;
  if (!reader.Read16(optional, &magic)) return beyondHead;
  // Where the header size and the data directories sit differs between PE32 and PE32+.
  uint64_t directoriesAt = 0;
  if (magic == kPe32Magic) {
    directoriesAt = 96;
  } else if (magic == kPe32PlusMagic) {
    directoriesAt = 112;
  } else {
    return PeImage::kNotAProgram;
  }
  // The optional header must reach the data directories; the header size field and the directory
  // count both lie before them.
  if (optionalSize < directoriesAt) return PeImage::kNotAProgram;
  const uint64_t sectionTable = optional + optionalSize;
  const uint64_t tableEnd = sectionTable + uint64_t(sections) * kSectionHeaderSize;
  // With the optional header and the whole section table inside the head, the unchecked reads
  // below all succeed.
  if (!reader.Has(optional, tableEnd - optional)) return beyondHead;
  uint32_t headersSize = 0, directoryCount = 0;
  reader.Read32(optional + 60, &headersSize);
  reader.Read32(optional + directoriesAt - 4, &directoryCount);
  // The declared header size must cover the section table.
  if (headersSize < tableEnd) return PeImage::kNotAProgram;
  if (headersSize > fileSize) return PeImage::kCut;

  uint64_t end = headersSize;
  for (uint16_t i = 0; i < sections; ++i) {
    uint32_t rawSize = 0, rawOffset = 0;
    uint64_t entry = sectionTable + uint64_t(i) * kSectionHeaderSize;
    reader.Read32(entry + 16, &rawSize);
    reader.Read32(entry + 20, &rawOffset);
    // A section without raw data takes no room in the file.
    if (rawSize == 0) continue;
    // 64-bit sums, so two large 32-bit fields cannot wrap; a section at 0x400 of 0x1200 bytes ends
    // at 0x1600.
    if (uint64_t(rawOffset) + rawSize > fileSize) return PeImage::kCut;
    end = std::max(end, uint64_t(rawOffset) + rawSize);
  }
  // A signature sits behind the sections; a cut file loses it first.
  if (directoryCount > kCertificateDirectory &&
      directoriesAt + 8 * (kCertificateDirectory + 1) <= optionalSize) {
    // Read only when both the directory count and the optional header's size reach this entry; its
    // offset is a file offset, and the signature stays out of the image end.
    uint32_t certificateOffset = 0, certificateSize = 0;
    uint64_t entry = optional + directoriesAt + 8 * kCertificateDirectory;
    reader.Read32(entry, &certificateOffset);
    reader.Read32(entry + 4, &certificateSize);
    if (certificateSize > 0 && uint64_t(certificateOffset) + certificateSize > fileSize) {
      return PeImage::kCut;
    }
  }
  // Written only for a complete image.
  if (imageEnd) *imageEnd = end;
  return PeImage::kComplete;
}

}  // namespace update
