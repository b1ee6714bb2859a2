/*
 * Converts names between UTF-16 and the packed byte form, and builds the case-fold table at
 * compile time: a constexpr builder fills 128 entries, and the exported table is initialised from
 * it row by row. Decoding treats any byte with the high bit set as the start of a three-byte
 * group. The folded decode maps single-byte units through the table only.
 */
#include "drawfind/database/packed_name.h"

namespace drawfind {

namespace {

struct FoldTableBuilder {
  uint8_t table[128];
  constexpr FoldTableBuilder() : table() {
    for (int i = 0; i < 128; ++i)
      table[i] = static_cast<uint8_t>(i >= 'A' && i <= 'Z' ? i + 32 : i);
  }
};
constexpr FoldTableBuilder kBuilt;

template <bool kFold>
size_t Decode(const uint8_t* packed, size_t packedLength, char16_t* out) {
  size_t units = 0;
  size_t i = 0;
  while (i < packedLength) {
    uint8_t b = packed[i];
    if (b < 0x80) {
      out[units++] = kFold ? kFoldTable[b] : b;
      ++i;
    } else {
      // A group with fewer than two bytes after its lead is dropped and decoding stops. For
      // example, 'a', 0x81, 0x41 decodes to 'a' alone.
      if (i + 3 > packedLength) break;
      out[units++] = static_cast<char16_t>(packed[i + 1] | (packed[i + 2] << 8));
      i += 3;
    }
  }
  return units;
}

}  // namespace

const uint8_t kFoldTable[128] = {
#define ROW(n)                                                                    \
  kBuilt.table[n], kBuilt.table[n + 1], kBuilt.table[n + 2], kBuilt.table[n + 3], \
      kBuilt.table[n + 4], kBuilt.table[n + 5], kBuilt.table[n + 6], kBuilt.table[n + 7]
    ROW(0),  ROW(8),  ROW(16), ROW(24), ROW(32),  ROW(40),  ROW(48), ROW(56), ROW(64),
    ROW(72), ROW(80), ROW(88), ROW(96), ROW(104), ROW(112), ROW(120)
#undef ROW
};

size_t EncodeName(const char16_t* text, size_t length, uint8_t* out) {
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    if (c < 128) {
      out[n++] = static_cast<uint8_t>(c);
    } else {
      out[n++] = kWideMarker;
      out[n++] = static_cast<uint8_t>(c & 0xFF);
      out[n++] = static_cast<uint8_t>(c >> 8);
    }
  }
  return n;
}

std::string EncodeName(const std::u16string& text) {
  // Sized for the worst case of three bytes a unit, then shrunk to the written length.
  std::string out(MaxPackedLength(text.size()), '\0');
  out.resize(EncodeName(text.data(), text.size(), reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

size_t DecodeName(const uint8_t* packed, size_t packedLength, char16_t* out) {
  return Decode<false>(packed, packedLength, out);
}

size_t DecodeNameFolded(const uint8_t* packed, size_t packedLength, char16_t* out) {
  return Decode<true>(packed, packedLength, out);
}

std::u16string DecodeName(const uint8_t* packed, size_t packedLength) {
  // Each packed byte yields at most one unit, so packedLength units is always enough room.
  std::u16string out(packedLength, u'\0');
  out.resize(DecodeName(packed, packedLength, out.data()));
  return out;
}

}  // namespace drawfind
