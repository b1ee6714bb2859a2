// Name collation: ASCII folded, ASCII before everything else, CJK ideographs U+4E00..U+9FA5 in
// Mandarin pinyin order by the "ZISORT" rank table, and other code units by value after them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace drawfind {

constexpr char16_t kFirstRanked = 0x4E00;
constexpr char16_t kLastRanked = 0x9FA5;
constexpr size_t kRankCount = kLastRanked - kFirstRanked + 1;  // 20,902
constexpr size_t kRankTableBytes = kRankCount * 2;             // 41,804
constexpr uint16_t kUnranked = 0xFFFF;

// Points the collation at the table: kRankTableBytes little-endian 16-bit ranks that stay valid
// for the life of the process. The program takes them from its resource "ZISORT" 107 when its
// window starts (collation_resource_win32.h); native builds compile the table in and start
// with it. Without a table, ideographs compare by code unit.
void SetCollationTable(const uint8_t* littleEndianRanks);
uint16_t CollationRank(char16_t c);

// Negative, 0 or positive as packed name a sorts before, with or after packed name b.
int CompareNames(const uint8_t* a, size_t lengthA, const uint8_t* b, size_t lengthB);

// A 128-bit sort key of a name's first characters: when the keys of two names differ, they order
// the names as CompareNames does; equal keys decide nothing. The key is the first 16 bytes of a
// byte string that sorts like the names: an ASCII character as its folded value + 1, any other
// character as 0x81 and a 16-bit weight (ranked ideographs by rank, then the unranked ones, then
// other code units by value), zero bytes after the end. It stops after an unranked ideograph,
// which ends a comparison. Relies on ranks below 20,896 being distinct, as the table's are.
// A `tieBreak` (0 .. 0xFFFF) is appended after the zero byte that ends a whole name, for what
// orders equal names (the file comparator's extension order).
struct CollationKey {
  uint64_t high, low;
  bool operator==(const CollationKey& other) const = default;
  bool operator<(const CollationKey& other) const {
    return high != other.high ? high < other.high : low < other.low;
  }
};
CollationKey MakeCollationKey(const uint8_t* name, size_t length, int32_t tieBreak = -1);

}  // namespace drawfind
