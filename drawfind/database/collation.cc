/*
 * Orders packed names: ASCII bytes compare after folding through kFoldTable and come before any
 * three-byte group. A group's 16-bit code unit compares by rank when both units fall in the ranked
 * range, with ranked units before unranked ones, and otherwise by value. SetCollationTable swaps
 * the rank table that CollationRank reads, which starts as kZisortTable.
 */
#include "drawfind/database/collation.h"

#include "drawfind/database/packed_name.h"

namespace drawfind {

namespace {
const uint8_t* g_ranks = kZisortTable;
}

void SetCollationTable(const uint8_t* littleEndianRanks) {
  g_ranks = littleEndianRanks;
}

uint16_t CollationRank(char16_t c) {
  if (c < kFirstRanked || c > kLastRanked) return kUnranked;
  size_t i = static_cast<size_t>(c - kFirstRanked) * 2;
  // Each rank is two little-endian bytes at offset (c - kFirstRanked) * 2, so kFirstRanked + 3
  // reads bytes 6 and 7.
  return static_cast<uint16_t>(g_ranks[i] | (g_ranks[i + 1] << 8));
}

int CompareNames(const uint8_t* a, size_t lengthA, const uint8_t* b, size_t lengthB) {
  size_t i = 0, j = 0;
  while (i < lengthA && j < lengthB) {
    uint8_t ca = a[i], cb = b[j];
    // Both bytes below 0x80 means each side is a one-byte ASCII character.
    if ((ca | cb) < 0x80) {
      if (ca != cb) {
        int fa = kFoldTable[ca], fb = kFoldTable[cb];
        if (fa != fb) return fa - fb;
      }
      ++i;
      ++j;
      continue;
    }
    if (ca < 0x80) return -1;
    if (cb < 0x80) return 1;
    // A damaged trailing group counts as the end of the name.
    if (i + 3 > lengthA || j + 3 > lengthB) {
      // Cutting a length at its damaged group lets the end test decide: if only a's group is
      // damaged, a ends first and sorts before b.
      lengthA = i + 3 > lengthA ? i : lengthA;
      lengthB = j + 3 > lengthB ? j : lengthB;
      break;
    }
    char16_t ua = static_cast<char16_t>(a[i + 1] | (a[i + 2] << 8));
    char16_t ub = static_cast<char16_t>(b[j + 1] | (b[j + 2] << 8));
    if (ua != ub) {
      bool rankedA = ua >= kFirstRanked && ua <= kLastRanked;
      bool rankedB = ub >= kFirstRanked && ub <= kLastRanked;
      if (rankedA && rankedB) return static_cast<int>(CollationRank(ua)) - CollationRank(ub);
      if (rankedA) return -1;
      if (rankedB) return 1;
      return static_cast<int>(ua) - static_cast<int>(ub);
    }
    i += 3;
    j += 3;
  }
  // A name that is a prefix of the other sorts first.
  bool endA = i >= lengthA, endB = j >= lengthB;
  if (endA && endB) return 0;
  return endA ? -1 : 1;
}

}  // namespace drawfind
