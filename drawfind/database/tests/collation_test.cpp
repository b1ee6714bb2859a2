#include "drawfind/database/collation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drawfind/database/packed_name.h"

namespace drawfind {
namespace {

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

int Sign(int v) {
  return (v > 0) - (v < 0);
}

TEST(NameCollation, AsciiFoldedFirstThenIdeographsByPinyinThenOtherUnits) {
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
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(Compare(c.a, c.b)), c.expected);
    EXPECT_EQ(Sign(Compare(c.b, c.a)), -c.expected);
  }
}

// Sort keys may only decide what the full comparison decides the same way: checked over every
// pair of a set of names chosen around the key's edges (the eighth and sixteenth byte, a group cut
// by it, unranked ideographs, code units on both sides of the ranked range, case, damaged groups)
// and over random names of the same alphabet.
TEST(NameCollation, SortKeysAgreeWithTheComparison) {
  std::vector<std::string> names;
  for (const char16_t* n :
       {u"",          u"a",        u"A",         u"ab",       u"abcdefg",   u"abcdefgh",
        u"ABCDEFGHI", u"abcdefgi", u"abcdefg中", u"abcdef中", u"abcdef中x", u"abcdef张",
        u"abcdefé",   u"abcdef龦", u"abcdef䷿",  u"囗",       u"廾",        u"囗a",
        u"囗b",       u"廾a",      u"a囗z",      u"a廾a",     u"中",        u"中中中",
        u"啊",        u"阿",       u"é",         u"￿",      u"",        u"_",
        u"~",         u"x囗"}) {
    names.push_back(EncodeName(n));
  }
  names.push_back(std::string("ab\x81", 3));  // damaged trailing group
  names.push_back(std::string("ab\x81\x00", 4));
  names.push_back(std::string("\x81\x41\x00", 3));  // a group holding an ASCII code unit
  names.push_back(std::string("\x00", 1));
  // Around the sixteenth byte of the key.
  for (const char16_t* n : {u"abcdefghijklmno", u"abcdefghijklmnop", u"abcdefghijklmnopq",
                            u"ABCDEFGHIJKLMNOPR", u"abcdefghijklmn中", u"abcdefghijklm中"}) {
    names.push_back(EncodeName(n));
  }
  const char16_t alphabet[] = {u'a', u'B', u'z', u'_', u'中', u'阿', u'囗', u'廾', u'é', u'龦'};
  uint32_t seed = 12345;
  for (int i = 0; i < 400; ++i) {
    std::u16string n;
    seed = seed * 1103515245 + 12345;
    for (uint32_t k = (seed >> 16) % 12; k > 0; --k) {
      seed = seed * 1103515245 + 12345;
      n += alphabet[(seed >> 16) % (sizeof alphabet / sizeof alphabet[0])];
    }
    names.push_back(EncodeName(n));
  }
  auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
  size_t decided = 0;
  // Tie-breaks stand for the file comparator's extension order among equal names.
  const int32_t ties[] = {0, 7, 0x1234, 0xFFFF};
  for (size_t i = 0; i < 2 * names.size(); ++i) {
    const bool withTies = i >= names.size();
    const std::string& a = names[i % names.size()];
    int32_t ta = withTies ? ties[i % 4] : -1;
    CollationKey ka = MakeCollationKey(bytes(a), a.size(), ta);
    for (size_t j = 0; j < names.size(); ++j) {
      const std::string& b = names[j];
      int32_t tb = withTies ? ties[(j / 4 + i) % 4] : -1;
      CollationKey kb = MakeCollationKey(bytes(b), b.size(), tb);
      if (ka == kb) continue;
      ++decided;
      int full = Sign(CompareNames(bytes(a), a.size(), bytes(b), b.size()));
      if (full == 0 && withTies) full = Sign(ta - tb);
      ASSERT_EQ(full, ka < kb ? -1 : 1)
          << testing::PrintToString(a) << " vs " << testing::PrintToString(b) << ", ties " << ta
          << " " << tb;
    }
  }
  EXPECT_GT(decided, names.size() * names.size());
}

}  // namespace
}  // namespace drawfind
