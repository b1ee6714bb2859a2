/*
 * Provides the same name order as the comparator, with two additions: equal ASCII runs are skipped
 * eight bytes at a time, and a missing rank table ranks ideographs by code unit. MakeCollationKey
 * turns a name's start into a 16-byte big-endian key. Its bytes are packed into high and low, so
 * comparing high and then low compares the bytes in order.
 */
#include "drawfind/database/collation.h"

#include <cstring>

#include "drawfind/database/collation_table.h"
#include "drawfind/database/packed_name.h"

namespace drawfind {

namespace {
const uint8_t* g_ranks = BuiltInCollationTable();
constexpr uint16_t kRanks = 20896;  // ranks 0 .. 20,895; the six others are unranked
}  // namespace

void SetCollationTable(const uint8_t* littleEndianRanks) {
  g_ranks = littleEndianRanks;
}

uint16_t CollationRank(char16_t c) {
  if (c < kFirstRanked || c > kLastRanked) return kUnranked;
  // With no table, the rank is the offset from kFirstRanked, so ideographs keep code-unit order.
  if (!g_ranks) return static_cast<uint16_t>(c - kFirstRanked);
  size_t i = static_cast<size_t>(c - kFirstRanked) * 2;
  return static_cast<uint16_t>(g_ranks[i] | (g_ranks[i + 1] << 8));
}

int CompareNames(const uint8_t* a, size_t lengthA, const uint8_t* b, size_t lengthB) {
  size_t i = 0, j = 0;
  while (i < lengthA && j < lengthB) {
    // Equal runs of ASCII go eight bytes at a time; both sides stay on character starts.
    if (i + 8 <= lengthA && j + 8 <= lengthB) {
      uint64_t wa, wb;
      std::memcpy(&wa, a + i, 8);
      std::memcpy(&wb, b + j, 8);
      // The mask checks that no byte has its top bit set, so all eight are whole ASCII characters.
      // Equal words compare equal after folding, and both indexes stay on character starts.
      if (wa == wb && (wa & 0x8080808080808080ull) == 0) {
        i += 8;
        j += 8;
        continue;
      }
    }
    uint8_t ca = a[i], cb = b[j];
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
  bool endA = i >= lengthA, endB = j >= lengthB;
  if (endA && endB) return 0;
  return endA ? -1 : 1;
}

CollationKey MakeCollationKey(const uint8_t* name, size_t length, int32_t tieBreak) {
  uint8_t key[16] = {};
  size_t bytes = 0;
  auto put = [&](uint8_t b) {
    if (bytes < sizeof key) key[bytes++] = b;
  };
  auto pack = [&] {
    CollationKey k{0, 0};
    for (int i = 0; i < 8; ++i) {
      k.high = k.high << 8 | key[i];
      k.low = k.low << 8 | key[8 + i];
    }
    return k;
  };
  size_t i = 0;
  // Stops once 16 bytes are written. put drops any bytes beyond that, so a group that straddles
  // the end is cut off.
  while (i < length && bytes < sizeof key) {
    uint8_t c = name[i];
    if (c < 0x80) {
      // The +1 keeps ASCII bytes above the zero byte that pads or ends a name, so a shorter prefix
      // still sorts first.
      put(static_cast<uint8_t>(kFoldTable[c] + 1));
      ++i;
      continue;
    }
    if (i + 3 > length) {
      // A damaged trailing group sorts after ASCII and ends the comparison against a group.
      put(0x81);
      return pack();
    }
    char16_t unit = static_cast<char16_t>(name[i + 1] | (name[i + 2] << 8));
    bool stop = false;
    uint16_t weight;
    if (unit >= kFirstRanked && unit <= kLastRanked) {
      uint16_t rank = CollationRank(unit);
      // Ranks of kRanks or more all get the weight kRanks, so the key cannot tell them apart and
      // stops there, leaving the full comparison to decide.
      stop = rank >= kRanks;
      weight = stop ? kRanks : rank;
    } else {
      // Code units outside the ranked range keep their order, after every ranked one.
      weight = static_cast<uint16_t>(kRanks + 1 + (unit < kFirstRanked ? unit : unit - kRankCount));
    }
    put(0x81);
    put(static_cast<uint8_t>(weight >> 8));
    put(static_cast<uint8_t>(weight));
    if (stop) return pack();
    i += 3;
  }
  // The tie-break is added only when the whole name fit. Its zero byte ends the name, as the
  // padding would.
  if (i >= length && tieBreak >= 0) {
    put(0);
    put(static_cast<uint8_t>(tieBreak >> 8));
    put(static_cast<uint8_t>(tieBreak));
  }
  return pack();
}

}  // namespace drawfind
