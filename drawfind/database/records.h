// Byte layouts of the folder and file records. The same bytes in the 32-bit program and the
// 64-bit tests: the 4-byte parent field holds the parent's record key during a scan and, once
// linked, the parent folder record's folder-pool reference (page << 16 | offset, resolved in
// constant time), because a 64-bit address would not fit.
//
// Folder record: key u32 | parent u32 | u16 length (bit 15 non-ASCII) | packed name
// File record:   flags u32 | parent u32 | u8 or u16 length | packed base name |
//                extension id (0/1/2/4 bytes) | icon cache i32 when built-in extension
#pragma once

#include <cstdint>
#include <cstring>

namespace drawfind {

constexpr uint32_t kNullRef = 0xFFFFFFFF;
// Parent field of a folder dropped while linking (never a valid pool reference).
constexpr uint32_t kOrphanRef = 0xFFFFFFFE;
constexpr uint32_t kRecordNumberMask = 0x07FFFFFF;
constexpr uint32_t kVolumeRootRecord = 5;
constexpr uint32_t kVolumeSlots = 26;

constexpr uint32_t MakeKey(uint32_t slot, uint64_t recordNumber) {
  return slot << 27 | static_cast<uint32_t>(recordNumber & kRecordNumberMask);
}
constexpr uint32_t KeySlot(uint32_t key) {
  return key >> 27;
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}
inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store16(uint8_t* p, uint16_t v) {
  std::memcpy(p, &v, 2);
}

// --- Folder records -------------------------------------------------------------------------
constexpr uint32_t kFolderHeader = 10;
constexpr uint16_t kFolderNonAscii = 0x8000;

struct FolderRecord {
  static uint32_t Key(const uint8_t* r) { return Load32(r); }
  static uint32_t Parent(const uint8_t* r) { return Load32(r + 4); }
  static void SetParent(uint8_t* r, uint32_t parent) { Store32(r + 4, parent); }
  static uint32_t NameLength(const uint8_t* r) { return Load16(r + 8) & 0x7FFF; }
  static bool NonAscii(const uint8_t* r) { return (Load16(r + 8) & kFolderNonAscii) != 0; }
  static const uint8_t* Name(const uint8_t* r) { return r + kFolderHeader; }
  static constexpr uint32_t Size(uint32_t nameLength) { return kFolderHeader + nameLength; }
  static void Write(uint8_t* r, uint32_t key, uint32_t parent, const uint8_t* name, uint32_t length,
                    bool nonAscii) {
    Store32(r, key);
    Store32(r + 4, parent);
    Store16(r + 8, static_cast<uint16_t>(length | (nonAscii ? kFolderNonAscii : 0)));
    std::memcpy(r + kFolderHeader, name, length);
  }
};

// --- File records ---------------------------------------------------------------------------
constexpr uint32_t kFileBuiltinExt = 1u << 27;
constexpr uint32_t kFileWideLength = 1u << 30;
constexpr uint32_t kFileNonAscii = 1u << 31;
constexpr uint32_t kFileExtWidthShift = 28;
constexpr uint32_t kBuiltinExtCount = 4;  // cur exe ico lnk
constexpr uint32_t kNoExtension = 0xFFFFFFFF;

// Width code 0 none, 1 one byte, 2 two bytes, 3 four bytes.
constexpr uint32_t ExtWidthCode(uint32_t extId) {
  return extId == kNoExtension ? 0 : extId < 256 ? 1 : extId < 65536 ? 2 : 3;
}
constexpr uint32_t ExtWidthBytes(uint32_t code) {
  return code == 3 ? 4 : code;
}

struct FileRecord {
  static uint32_t Flags(const uint8_t* r) { return Load32(r); }
  static uint32_t RecordNumber(const uint8_t* r) { return Load32(r) & kRecordNumberMask; }
  static uint32_t Parent(const uint8_t* r) { return Load32(r + 4); }
  static void SetParent(uint8_t* r, uint32_t parent) { Store32(r + 4, parent); }
  static bool NonAscii(const uint8_t* r) { return (Load32(r) & kFileNonAscii) != 0; }
  static uint32_t NameLength(const uint8_t* r) {
    return (Load32(r) & kFileWideLength) ? Load16(r + 8) : r[8];
  }
  static const uint8_t* Name(const uint8_t* r) {
    return r + ((Load32(r) & kFileWideLength) ? 10 : 9);
  }
  static uint32_t ExtensionId(const uint8_t* r) {
    uint32_t flags = Load32(r);
    uint32_t code = (flags >> kFileExtWidthShift) & 3;
    const uint8_t* p = Name(r) + NameLength(r);
    switch (code) {
      case 1:
        return p[0];
      case 2:
        return Load16(p);
      case 3:
        return Load32(p);
      default:
        return kNoExtension;
    }
  }
  // The icon cache slot, present only for the built-in extensions.
  static uint8_t* IconCache(uint8_t* r) {
    uint32_t flags = Load32(r);
    if (!(flags & kFileBuiltinExt)) return nullptr;
    return r + (Name(r) - r) + NameLength(r) + ExtWidthBytes((flags >> kFileExtWidthShift) & 3);
  }
  static constexpr uint32_t Size(uint32_t nameLength, uint32_t extId) {
    uint32_t code = ExtWidthCode(extId);
    return 8 + (nameLength >= 256 ? 2 : 1) + nameLength + ExtWidthBytes(code) +
           (extId != kNoExtension && extId < kBuiltinExtCount ? 4 : 0);
  }
  // Writes a whole record of Size(length, extId) bytes.
  static void Write(uint8_t* r, uint32_t recordNumber, uint32_t parent, const uint8_t* name,
                    uint32_t length, bool nonAscii, uint32_t extId) {
    uint32_t code = ExtWidthCode(extId);
    bool builtin = extId != kNoExtension && extId < kBuiltinExtCount;
    uint32_t flags = (recordNumber & kRecordNumberMask) | (builtin ? kFileBuiltinExt : 0) |
                     code << kFileExtWidthShift | (length >= 256 ? kFileWideLength : 0) |
                     (nonAscii ? kFileNonAscii : 0);
    Store32(r, flags);
    Store32(r + 4, parent);
    uint8_t* p = r + 8;
    if (length >= 256) {
      Store16(p, static_cast<uint16_t>(length));
      p += 2;
    } else {
      *p++ = static_cast<uint8_t>(length);
    }
    std::memcpy(p, name, length);
    p += length;
    switch (code) {
      case 1:
        *p = static_cast<uint8_t>(extId);
        break;
      case 2:
        Store16(p, static_cast<uint16_t>(extId));
        break;
      case 3:
        Store32(p, extId);
        break;
      default:
        break;
    }
    p += ExtWidthBytes(code);
    if (builtin) Store32(p, 0xFFFFFFFF);
  }
};

static_assert(FolderRecord::Size(2) == 12, "a volume root record is 12 bytes");
static_assert(FileRecord::Size(5, 10) == 15, "file record: 8 + 1 + name + 1-byte extension id");
static_assert(FileRecord::Size(5, 1) == 19, "built-in extension carries a 4-byte icon cache");
static_assert(FileRecord::Size(300, kNoExtension) == 310, "two-byte length field");
static_assert(FileRecord::Size(3, 300) == 14, "two-byte extension id");
static_assert(FileRecord::Size(3, 70000) == 16, "four-byte extension id");

}  // namespace drawfind
