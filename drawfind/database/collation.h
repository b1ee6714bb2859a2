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

// The table built into the program: kRankTableBytes little-endian 16-bit ranks.
extern const uint8_t kZisortTable[kRankTableBytes];

// Points the collation at another copy of the table (the program's "ZISORT" resource 107).
// The bytes must stay valid for the life of the process.
void SetCollationTable(const uint8_t* littleEndianRanks);
uint16_t CollationRank(char16_t c);

// Negative, 0 or positive as packed name a sorts before, with or after packed name b.
int CompareNames(const uint8_t* a, size_t lengthA, const uint8_t* b, size_t lengthB);

}  // namespace drawfind
