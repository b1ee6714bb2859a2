// The packed name encoding: a UTF-16 code unit below 128 is one byte; any other is the marker
// 0x81 followed by the unit in little-endian order. A byte with the high bit set therefore always
// starts a three-byte group, and the ASCII part of a name can be matched byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace drawfind {

constexpr uint8_t kWideMarker = 0x81;
// Longest packed form of an NTFS name (255 code units, three bytes each).
constexpr size_t kMaxPackedName = 255 * 3;

// Worst-case packed size of a text of `length` code units.
constexpr size_t MaxPackedLength(size_t length) {
  return length * 3;
}

// Writes the packed form into `out` (room for MaxPackedLength(length) bytes); returns its length.
size_t EncodeName(const char16_t* text, size_t length, uint8_t* out);
std::string EncodeName(const std::u16string& text);

// Decodes into `out` (room for `packedLength` units); returns the number of code units.
// A truncated trailing group is dropped.
size_t DecodeName(const uint8_t* packed, size_t packedLength, char16_t* out);
// The same, folding A-Z to a-z (units of 128 and above are never folded).
size_t DecodeNameFolded(const uint8_t* packed, size_t packedLength, char16_t* out);
std::u16string DecodeName(const uint8_t* packed, size_t packedLength);

// The fold table: 0-127 map to themselves except A-Z, which map to a-z.
extern const uint8_t kFoldTable[128];

inline char16_t FoldUnit(char16_t c) {
  return c < 128 ? kFoldTable[c] : c;
}

}  // namespace drawfind
