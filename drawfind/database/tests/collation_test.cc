/*
 * Checks the pinyin rank table, the packed name encoding with its decoders, and the ordering
 * CompareNames gives to encoded names.
 */
#include "drawfind/database/collation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "drawfind/database/packed_name.h"

namespace drawfind {
namespace {

// The first five ranks are fixed, six code units inside the ranked range stay unranked, and the
// others take distinct ranks.
TEST(ZisortTable, RanksArePinyinOrderWithTheFixedHead) {
  struct Case {
    char16_t c;
    uint16_t rank;
  } head[] = {{u'啊', 0}, {u'阿', 1}, {u'吖', 2}, {u'嗄', 3}, {u'腌', 4}};
  for (const Case& c : head) EXPECT_EQ(CollationRank(c.c), c.rank) << std::hex << int(c.c);
  for (char16_t c : {0x56D7, 0x5EFE, 0x70BA, 0x864D, 0x9997, 0x9F6A}) {
    EXPECT_EQ(CollationRank(c), kUnranked) << std::hex << int(c);
  }
  // Every rank 0..20895 occurs exactly once.
  std::set<uint16_t> seen;
  size_t unranked = 0;
  // The 32-bit counter lets the inclusive upper bound be tested without wrapping at the top of the
  // 16-bit range.
  for (char32_t c = kFirstRanked; c <= kLastRanked; ++c) {
    uint16_t rank = CollationRank(static_cast<char16_t>(c));
    if (rank == kUnranked) {
      ++unranked;
      continue;
    }
    EXPECT_LT(rank, 20896);
    EXPECT_TRUE(seen.insert(rank).second) << "rank " << rank << " twice";
  }
  EXPECT_EQ(unranked, 6u);
  // Every rank below 20896, none repeated and 20896 of them seen means the ranks are exactly 0
  // through 20895.
  EXPECT_EQ(seen.size(), 20896u);
  // A few pinyin facts: ai before zhang before zhong; yi before zhong.
  EXPECT_LT(CollationRank(u'爱'), CollationRank(u'张'));
  EXPECT_LT(CollationRank(u'张'), CollationRank(u'中'));
  EXPECT_LT(CollationRank(u'一'), CollationRank(u'中'));
  EXPECT_LT(CollationRank(u'八'), CollationRank(u'草'));
}

TEST(PackedName, EncodesAndDecodes) {
  std::string packed = EncodeName(u"图纸a");
  EXPECT_EQ(packed, std::string("\x81\xFE\x56\x81\xB8\x7E\x61", 7));
  EXPECT_EQ(EncodeName(u"Plan-2024.dwg"), "Plan-2024.dwg");
  auto* bytes = reinterpret_cast<const uint8_t*>(packed.data());
  EXPECT_EQ(DecodeName(bytes, packed.size()), u"图纸a");
  char16_t folded[16];
  std::string mixed = EncodeName(u"AbZ图");
  // The decoder writes into the caller's buffer and returns how many units it wrote; only the
  // ASCII letters are lowered, and the ideograph comes back unchanged.
  size_t n = DecodeNameFolded(reinterpret_cast<const uint8_t*>(mixed.data()), mixed.size(), folded);
  EXPECT_EQ(std::u16string(folded, n), u"abz图");
  // A truncated trailing group is dropped rather than read past the end.
  EXPECT_EQ(DecodeName(bytes, 5), u"图");
}

int Compare(const std::u16string& a, const std::u16string& b) {
  std::string pa = EncodeName(a), pb = EncodeName(b);
  return CompareNames(reinterpret_cast<const uint8_t*>(pa.data()), pa.size(),
                      reinterpret_cast<const uint8_t*>(pb.data()), pb.size());
}

// Reduces any comparison result to -1, 0 or 1, so only the sign of CompareNames is tested, never
// its magnitude.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

// The cases show ASCII compared case-folded, so underscore sorts before a lowercase letter, ASCII
// before ideographs, ideographs by pinyin rank, and other units such as é after ideographs in
// code-unit order.
TEST(NameCollation, OrdersAsSpecified) {
  struct Case {
    std::u16string a, b;
    int expected;
  } cases[] = {
      {u"ABC", u"abc", 0},
      {u"_x", u"ax", -1},
      {u"a", u"ab", -1},
      {u"z", u"中", -1},
      {u"阿", u"爱", -1},
      {u"中", u"张", 1},
      {u"啊", u"阿", -1},
      {u"é", u"中", 1},
      {u"é", u"ö", -1},
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"Plan", u"plan", 0},
      {u"图纸1", u"图纸2", -1},
      {u"\u56D7", u"\u5EFE", 0},
      {u"\u56D7x", u"\u5EFEy", 0},
      {u"a中", u"ab", 1},
  };
  // Each pair is also checked reversed, so the comparison must be antisymmetric, and equal pairs
  // must be equal both ways.
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(Compare(c.a, c.b)), c.expected);
    EXPECT_EQ(Sign(Compare(c.b, c.a)), -c.expected);
  }
}

}  // namespace
}  // namespace drawfind
