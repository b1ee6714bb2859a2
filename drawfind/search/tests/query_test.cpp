/*
 * Tests CQuery compilation and matching, and checks CAsciiAutomaton against a plain substring
 * search. The Matches helper compiles a query in one case mode, folds the name the same way when
 * case is ignored, and asks MatchesAll. The table tests cover three things: which names match,
 * what compilation keeps (satisfiability, the plain terms, the merged fixed-length pattern), and
 * how star and mixed patterns are stored.
 */
#include "drawfind/search/query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawfind/database/packed_name.h"
#include "drawfind/search/ascii_automaton.h"

namespace drawfind {
namespace {

// An unsatisfiable query reads as no match. When case is ignored the compiled query is folded, so
// the name is folded with FoldUnit before comparing; with match case on, both sides stay as typed.
bool Matches(const std::u16string& text, const std::u16string& name, bool matchCase = false) {
  CQuery query;
  if (!query.Compile(text, matchCase)) return false;
  std::u16string n = name;
  if (!matchCase) {
    for (char16_t& c : n) c = FoldUnit(c);
  }
  return query.MatchesAll(n.data(), n.size());
}

// '?' stands for exactly one unit, so "a?x" fails on "abxd". '*' stands for any run, including
// none, so "a*x" matches "ax". Every space-separated term must match: "plans plan" fails on "plan"
// because "plans" is absent. "*?" fails on the empty name because it needs at least one unit.
TEST(Query, WildcardsTermsAndCaseDecideWhichNamesMatch) {
  struct Case {
    std::u16string query, name;
    bool matches;
  } cases[] = {
      {u"a?x", u"abx", true},        {u"a?x", u"aQx", true},
      {u"a?x", u"abxd", false},      {u"a*x", u"ax", true},
      {u"a*x", u"abx", true},        {u"a*x", u"abyx", true},
      {u"a*x", u"xa", false},        {u"*ab*ba*", u"abba", true},
      {u"*ab*ba*", u"abxba", true},  {u"*ab*ba*", u"abax", false},
      {u"PLAN", u"plan", true},      {u"PLAN", u"Plan", true},
      {u"bc abcx", u"abcx", true},   {u"plans plan", u"plan", false},
      {u"a?? ?b?", u"abc", true},    {u"a?? ?b?", u"aac", false},
      {u"*?", u"x", true},           {u"*?", u"", false},
      {u"a*?c", u"abc", true},       {u"a*?c", u"ac", false},
      {u"图纸", u"我的图纸1", true}, {u"图?", u"图纸", true},
      {u"*纸", u"图纸", true},       {u"a**b", u"ab", true},
      {u"x*y*z", u"xyz", true},      {u"x*y*z", u"xzy", false},
      {u"ab*b", u"ab", false},       {u"*.", u"a.", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Matches(c.query, c.name), c.matches)
        << std::string(c.query.begin(), c.query.end()) << " / "
        << std::string(c.name.begin(), c.name.end());
  }
  // With match case on, "PLAN" matches only the same spelling.
  EXPECT_TRUE(Matches(u"PLAN", u"PLAN", true));
  EXPECT_FALSE(Matches(u"PLAN", u"plan", true));
}

TEST(Query, CompilationRules) {
  struct Case {
    std::u16string text;
    bool satisfiable;
    std::vector<std::u16string> plain;
    std::u16string fixed;  // empty: none
  } cases[] = {
      {u"plans plan", true, {u"plans"}, u""},
      {u"plan plans", true, {u"plan", u"plans"}, u""},
      {u"bc abcx", true, {u"bc", u"abcx"}, u""},
      // After the first term the list runs by falling length.
      {u"a bbb cc dddd", true, {u"a", u"dddd", u"bbb", u"cc"}, u""},
      {u"a?? ?b?", true, {}, u"ab?"},
      {u"a?? b??", false, {}, u""},
      {u"a?? ab?c", false, {}, u""},
      {u"?? xyz", false, {}, u""},
      {u"??? xy", true, {u"xy"}, u"???"},
      {u"??? xyz", true, {u"xyz"}, u"xyz"},
      {u"xyz ??", false, {}, u""},
      {u"abcd*ef ???", false, {}, u""},
      {u"   ", false, {}, u""},
      {u"", false, {}, u""},
      {u"** *", true, {}, u""},
      {u"Plan", true, {u"plan"}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    CQuery query;
    // Unsatisfiable cases have no terms or pattern to check, so the loop moves on after the
    // satisfiability check.
    ASSERT_EQ(query.Compile(c.text, false), c.satisfiable);
    if (!c.satisfiable) continue;
    EXPECT_EQ(query.plain(), c.plain);
    EXPECT_EQ(query.hasFixed(), !c.fixed.empty());
    if (query.hasFixed()) {
      EXPECT_EQ(query.fixed(), c.fixed);
    }
  }
}

// Runs of stars collapse to one, so "**ab***c*d*" is kept as "*ab*c*d*" with 4 stars, and its
// leading and trailing stars leave both ends unanchored. "x?*y" has no leading or trailing star,
// so it is anchored at both ends. ascii() holds only while every character is ASCII.
TEST(Query, PatternsCompileWithAnchorsAndCollapsedStars) {
  CQuery query;
  ASSERT_TRUE(query.Compile(u"**ab***c*d* x?*y", false));
  ASSERT_EQ(query.stars().size(), 1u);
  const CPattern& star = query.stars()[0];
  EXPECT_FALSE(star.anchoredStart());
  EXPECT_FALSE(star.anchoredEnd());
  EXPECT_EQ(star.text(), u"*ab*c*d*");
  EXPECT_EQ(star.stars(), 4u);
  ASSERT_EQ(query.mixed().size(), 1u);
  EXPECT_TRUE(query.mixed()[0].anchoredStart());
  EXPECT_TRUE(query.mixed()[0].anchoredEnd());
  EXPECT_EQ(query.mixed()[0].Literals(), 3u);
  EXPECT_TRUE(query.ascii());
  CQuery ascii;
  ASSERT_TRUE(ascii.Compile(u"abc", true));
  EXPECT_TRUE(ascii.ascii());
  CQuery wide;
  ASSERT_TRUE(wide.Compile(u"ab 图", true));
  EXPECT_FALSE(wide.ascii());
}

// The automaton reads the encoded bytes EncodeName produces. It must agree with the folded UTF-16
// test that every term occurs as a substring, in both case modes, including for the empty name and
// names with non-ASCII characters.
TEST(AsciiAutomaton, AgreesWithTheSubstringTest) {
  std::vector<std::vector<std::u16string>> termSets = {
      {u"bc", u"abcx"},
      {u"he", u"she", u"his", u"hers"},
      {u"a"},
      {u"aa", u"aaa"},
      {u"plan", u"dwg"},
      {u"x.y", u"_1"},
  };
  std::vector<std::u16string> names = {u"abcx",  u"ushers",   u"his",     u"aaaa",
                                       u"a",     u"PLAN.dwg", u"plandwg", u"pl图an",
                                       u"x.y_1", u"",         u"bcabcx",  u"AbCx"};
  for (bool matchCase : {false, true}) {
    for (const auto& terms : termSets) {
      CAsciiAutomaton automaton;
      ASSERT_TRUE(automaton.Build(terms, matchCase));
      for (const std::u16string& name : names) {
        std::u16string folded = name;
        if (!matchCase) {
          for (char16_t& c : folded) c = FoldUnit(c);
        }
        bool expected = true;
        for (const auto& t : terms) expected = expected && folded.find(t) != std::u16string::npos;
        std::string packed = EncodeName(name);
        EXPECT_EQ(automaton.Matches(reinterpret_cast<const uint8_t*>(packed.data()), packed.size()),
                  expected)
            << std::string(name.begin(), name.end()) << " case " << matchCase;
      }
    }
  }
  // A non-ASCII character breaks a match: "pl图an" does not contain "plan".
  CAsciiAutomaton automaton;
  // Build refuses a set of 64 terms and returns false.
  std::vector<std::u16string> tooMany(64, u"x");
  EXPECT_FALSE(automaton.Build(tooMany, false));
}

}  // namespace
}  // namespace drawfind
