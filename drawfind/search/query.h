// The compiled name query: plain terms, at most one fixed pattern ('?' only), star patterns
// ('*' only) and mixed patterns ('*' and '?'), compiled from the space-separated terms of the
// name box.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace drawfind {

class CPattern {
 public:
  // `term` holds at least one '*'; runs of stars collapse into one.
  explicit CPattern(const std::u16string& term);
  // Name of `length` code units (already folded when the query is).
  bool Matches(const char16_t* name, size_t length) const;
  // Characters the pattern needs at least ('?' counts, '*' does not).
  size_t Literals() const { return m_text.size() - m_stars; }

  bool anchoredStart() const { return m_anchoredStart; }
  bool anchoredEnd() const { return m_anchoredEnd; }
  size_t stars() const { return m_stars; }
  const std::u16string& text() const { return m_text; }
  bool operator==(const CPattern& other) const = default;

 private:
  bool m_anchoredStart;
  bool m_anchoredEnd;
  size_t m_stars = 0;
  std::u16string m_text;  // compiled text, length = compiled length
  // Derived from m_text: literal prefix before the first star, suffix after the last, and the
  // (offset, length) of each non-empty segment in between.
  size_t m_prefix = 0;
  size_t m_suffix = 0;
  std::vector<std::pair<size_t, size_t>> m_segments;
};

class CQuery {
 public:
  // Empties the query and compiles `text`; false when the query can match nothing.
  bool Compile(const char16_t* text, size_t length, bool matchCase);
  bool Compile(const std::u16string& text, bool matchCase) {
    return Compile(text.data(), text.size(), matchCase);
  }
  void Clear();
  bool Empty() const;

  // The name tests, on a decoded name (folded when match case is off).
  bool MatchesFixed(const char16_t* name, size_t length) const;
  bool MatchesPlain(const char16_t* name, size_t length) const;
  bool MatchesStars(const char16_t* name, size_t length) const;
  bool MatchesMixed(const char16_t* name, size_t length) const;
  // Every test of the query, as the matcher its content selects combines them.
  bool MatchesAll(const char16_t* name, size_t length) const;

  const std::vector<std::u16string>& plain() const { return m_plain; }
  bool hasFixed() const { return m_hasFixed; }
  const std::u16string& fixed() const { return m_fixed; }
  const std::vector<CPattern>& stars() const { return m_stars; }
  const std::vector<CPattern>& mixed() const { return m_mixed; }
  bool ascii() const { return m_ascii; }
  bool operator==(const CQuery& other) const = default;

 private:
  bool AddPlain(const std::u16string& term);
  bool AddFixed(const std::u16string& term);
  bool AddPattern(const std::u16string& term, size_t stars, bool mixed);

  std::vector<std::u16string> m_plain;
  bool m_hasFixed = false;
  std::u16string m_fixed;
  std::vector<CPattern> m_stars;
  std::vector<CPattern> m_mixed;
  bool m_ascii = true;
};

// Whether `term` ('?' in the pattern fits any character) fits into `pattern` at some position.
bool FitsInto(const std::u16string& term, const std::u16string& pattern);

}  // namespace drawfind
