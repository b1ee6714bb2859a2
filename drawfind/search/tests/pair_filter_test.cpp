#include "drawfind/search/pair_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "drawfind/database/packed_name.h"

namespace drawfind {
namespace {

// A name as a record holds it: in a pool page, behind the record's header and with a few more
// bytes readable after it. Both are filled with bytes the needles are made of, so a filter that
// looked outside the name would let names through it should not.
bool MayMatch(const CPairFilter& filter, const std::u16string& name) {
  const std::string noise = "dAtAxX_q", slack = noise + noise;
  const std::string packed = noise + EncodeName(name) + slack;
  const auto length = static_cast<uint32_t>(packed.size() - noise.size() - slack.size());
  return filter.MayMatch(reinterpret_cast<const uint8_t*>(packed.data()) + noise.size(), length);
}

// The filter may let names through that do not match, but never stops one that does.
TEST(PairFilter, NeverStopsAMatchingName) {
  struct Case {
    std::u16string query;
    bool matchCase;
    std::u16string name;
    bool mayMatch;
  } cases[] = {
      {u"data", false, u"MyDATA", true},
      {u"data", false, u"dta", false},
      {u"data", false, u"adta", false},
      {u"data", true, u"MyDATA", false},
      {u"Data", true, u"MyData", true},
      {u"x", false, u"aX", true},
      {u"x", false, u"abc", false},
      {u"*fig*d?ta*", false, u"ConFIGure", true},
      {u"*fig*d?ta*", false, u"confjg", false},
      {u"a??b", false, u"zAz", true},  // no literal run of two: a single byte is looked for
      {u"a??b", false, u"zzz", false},
      {u"中", false, u"图中", true},
      {u"中", false, u"图纸", false},
      {u"纸", true, u"图纸", true},
      {u"图v", false, u"图V", true},  // 图 U+56FE holds the byte 'V' itself, which must pass
      {u"plans plan", false, u"PLANS", true},
  };
  for (const Case& c : cases) {
    CQuery query;
    ASSERT_TRUE(query.Compile(c.query, c.matchCase));
    CPairFilter filter;
    filter.Build(query, !c.matchCase);
    ASSERT_TRUE(filter.on());
    EXPECT_EQ(MayMatch(filter, c.name), c.mayMatch) << "case " << (&c - cases);
  }
}

// Names of every length around the word sizes, with the bytes the filter looks for (the run's
// first two or three, or its single byte) at every position, in either case, and without them.
TEST(PairFilter, EveryPositionOfLongerNames) {
  struct Case {
    std::u16string query;
    std::u16string needle;  // as it appears in the name
  } cases[] = {{u"data", u"DaT"}, {u"data", u"dAt"},  {u"x", u"X"},
               {u"_", u"_"},      {u"中文", u"中文"}, {u"a中", u"A中"}};
  for (const Case& c : cases) {
    CQuery query;
    ASSERT_TRUE(query.Compile(c.query, false));
    CPairFilter filter;
    filter.Build(query, true);
    for (size_t length = 1; length <= 40; ++length) {
      std::u16string without(length, u'q');
      EXPECT_FALSE(MayMatch(filter, without));
      for (size_t at = 0; at + c.needle.size() <= length; ++at) {
        std::u16string name = without;
        name.replace(at, c.needle.size(), c.needle);
        EXPECT_TRUE(MayMatch(filter, name))
            << "needle " << (&c - cases) << " at " << at << " of " << length;
      }
    }
  }
}

TEST(PairFilter, OffWithoutLiterals) {
  CQuery query;
  ASSERT_TRUE(query.Compile(u"?*", false));
  CPairFilter filter;
  filter.Build(query, true);
  EXPECT_FALSE(filter.on());
}

}  // namespace
}  // namespace drawfind
