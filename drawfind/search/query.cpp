/*
 * Turns the space-separated terms of a name box into a compiled query and tests decoded names
 * against it. Compile folds each unit unless case is matched and routes each term, by its
 * wildcards, to AddPlain, AddFixed or AddPattern. These fold terms together and return false when
 * no name could satisfy the combination. CPattern precomputes an anchored prefix, suffix and
 * middle segments, so Matches scans left to right once. MatchesAll ANDs the fixed, star, mixed and
 * plain tests.
 */
#include "drawfind/search/query.h"

#include <algorithm>

#include "drawfind/database/packed_name.h"

namespace drawfind {

namespace {

// A '?' in the pattern fits any unit, and `length` units of name must be readable.
bool SameAt(const char16_t* name, const char16_t* pattern, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (pattern[i] != u'?' && pattern[i] != name[i]) return false;
  }
  return true;
}

// First position >= from where `segment` ('?' fits any) matches inside name[from, end).
size_t FindSegment(const char16_t* name, size_t from, size_t end, const char16_t* segment,
                   size_t length) {
  // SIZE_MAX is the not-found value CPattern::Matches tests for.
  if (end < length) return SIZE_MAX;
  for (size_t at = from; at + length <= end; ++at) {
    if (SameAt(name + at, segment, length)) return at;
  }
  return SIZE_MAX;
}

// No wildcards here. For an empty term std::search returns `name`, equal to name + length when the
// name is empty, hence the or-clause that counts it as found.
bool Contains(const char16_t* name, size_t length, const std::u16string& term) {
  if (term.size() > length) return false;
  return std::search(name, name + length, term.begin(), term.end()) != name + length ||
         term.empty();
}

}  // namespace

// `term` must be non-empty. Example: "ab**c*d" compiles to "ab*c*d", with 2 stars, prefix 2
// ("ab"), suffix 1 ("d") and one segment (3, 1) holding "c".
CPattern::CPattern(const std::u16string& term)
    : m_anchoredStart(term.front() != u'*'), m_anchoredEnd(term.back() != u'*') {
  for (char16_t c : term) {
    if (c == u'*' && !m_text.empty() && m_text.back() == u'*') continue;
    if (c == u'*') ++m_stars;
    m_text += c;
  }
  size_t first = m_text.find(u'*'), last = m_text.rfind(u'*');
  m_prefix = m_anchoredStart ? first : 0;
  m_suffix = m_anchoredEnd ? m_text.size() - last - 1 : 0;
  for (size_t segment = first + 1; segment <= last;) {
    size_t next = m_text.find(u'*', segment);
    if (next > segment) m_segments.emplace_back(segment, next - segment);
    segment = next + 1;
  }
}

bool CPattern::Matches(const char16_t* name, size_t length) const {
  // This length check keeps name + length - m_suffix in range and stops prefix and suffix from
  // overlapping.
  if (length < Literals()) return false;
  const char16_t* p = m_text.data();
  size_t begin = 0, end = length;
  if (m_anchoredStart) {
    if (!SameAt(name, p, m_prefix)) return false;
    begin = m_prefix;
  }
  if (m_anchoredEnd) {
    if (!SameAt(name + length - m_suffix, p + m_text.size() - m_suffix, m_suffix)) return false;
    end = length - m_suffix;
  }
  size_t at = begin;
  // Each segment is taken at its earliest fit past the previous one and before the suffix. The
  // earliest fit leaves most room for the rest, so no backtracking is needed.
  for (const auto& [offset, segmentLength] : m_segments) {
    size_t found = FindSegment(name, at, end, p + offset, segmentLength);
    if (found == SIZE_MAX) return false;
    at = found + segmentLength;
  }
  return at <= end;
}

void CQuery::Clear() {
  m_plain.clear();
  m_hasFixed = false;
  m_fixed.clear();
  m_stars.clear();
  m_mixed.clear();
  m_ascii = true;
}

bool CQuery::Empty() const {
  return m_plain.empty() && !m_hasFixed && m_stars.empty() && m_mixed.empty();
}

// Wildcards count only in the pattern: "ab" fits "?b?" at 0, but "b?" does not fit "ab".
bool FitsInto(const std::u16string& term, const std::u16string& pattern) {
  if (term.size() > pattern.size()) return false;
  for (size_t at = 0; at + term.size() <= pattern.size(); ++at) {
    bool fits = true;
    for (size_t i = 0; i < term.size() && fits; ++i) {
      fits = pattern[at + i] == u'?' || pattern[at + i] == term[i];
    }
    if (fits) return true;
  }
  return false;
}

// Runs of spaces separate terms. Example "a?c *x": "a?c" goes to AddFixed and "*x" to AddPattern.
// A term with both '*' and '?' becomes a mixed pattern.
bool CQuery::Compile(const char16_t* text, size_t length, bool matchCase) {
  Clear();
  bool anyTerm = false;
  size_t i = 0;
  while (i < length) {
    while (i < length && text[i] == u' ') ++i;
    if (i == length) break;
    std::u16string term;
    bool question = false, star = false;
    size_t stars = 0;
    for (; i < length && text[i] != u' '; ++i) {
      char16_t c = text[i];
      if (c == u'?') question = true;
      if (c == u'*') {
        star = true;
        ++stars;
      }
      // Tested on the unit before folding.
      if (c >= 128) m_ascii = false;
      term += matchCase ? c : FoldUnit(c);
    }
    anyTerm = true;
    bool ok = !question && !star ? AddPlain(term)
              : !star            ? AddFixed(term)
                                 : AddPattern(term, stars, question);
    if (!ok) return false;
  }
  // Terms of stars alone add no condition; when nothing else does, the query still has to list
  // every name (one star matches any name) rather than run no matcher and list nothing.
  if (anyTerm && Empty()) m_stars.push_back(CPattern(u"*"));
  return anyTerm;
}

bool CQuery::AddPlain(const std::u16string& term) {
  if (m_hasFixed) {
    // Example: with fixed "a?c", the term "abc" fits at 0. Having the same length, it replaces the
    // fixed, so 'b' is now required.
    if (!FitsInto(term, m_fixed)) return false;
    if (term.size() == m_fixed.size()) m_fixed = term;
  }
  if (m_plain.empty()) {
    m_plain.push_back(term);
    return true;
  }
  // A term contained in a kept term adds nothing and is dropped.
  if (m_plain[0].find(term) != std::u16string::npos) return true;
  for (size_t k = 1; k < m_plain.size(); ++k) {
    if (m_plain[k].size() >= term.size() && m_plain[k].find(term) != std::u16string::npos) {
      return true;
    }
  }
  // After index 0, terms stay ordered longest first. Adding "mno" to ["ab", "xyz", "pq"] puts it
  // at 2, after "xyz".
  size_t at = 1;
  while (at < m_plain.size() && m_plain[at].size() >= term.size()) ++at;
  m_plain.insert(m_plain.begin() + at, term);
  return true;
}

bool CQuery::AddFixed(const std::u16string& term) {
  // A second fixed term merges unit by unit: "a?c" and "?bc" give "abc". A length difference or a
  // clash means no name can match.
  if (m_hasFixed) {
    if (term.size() != m_fixed.size()) return false;
    for (size_t k = 0; k < term.size(); ++k) {
      if (m_fixed[k] == u'?') {
        m_fixed[k] = term[k];
      } else if (term[k] != u'?' && term[k] != m_fixed[k]) {
        return false;
      }
    }
    return true;
  }
  // A first fixed term must contain every plain term and have at least each pattern's literal
  // count of units.
  for (const std::u16string& p : m_plain) {
    if (!FitsInto(p, term)) return false;
  }
  for (const auto* list : {&m_stars, &m_mixed}) {
    for (const CPattern& pattern : *list) {
      if (pattern.Literals() > term.size()) return false;
    }
  }
  m_hasFixed = true;
  m_fixed = term;
  return true;
}

bool CQuery::AddPattern(const std::u16string& term, size_t stars, bool mixed) {
  if (stars == term.size()) return true;  // only stars: no condition (see Compile)
  // A pattern needing more literals than the fixed length can never match with it.
  if (m_hasFixed && m_fixed.size() < term.size() - stars) return false;
  auto& list = mixed ? m_mixed : m_stars;
  // Inserting at the front tests patterns in reverse order of entry.
  list.insert(list.begin(), CPattern(term));
  return true;
}

bool CQuery::MatchesFixed(const char16_t* name, size_t length) const {
  return length == m_fixed.size() && SameAt(name, m_fixed.data(), length);
}

bool CQuery::MatchesPlain(const char16_t* name, size_t length) const {
  for (const std::u16string& term : m_plain) {
    if (!Contains(name, length, term)) return false;
  }
  return true;
}

bool CQuery::MatchesStars(const char16_t* name, size_t length) const {
  for (const CPattern& p : m_stars) {
    if (!p.Matches(name, length)) return false;
  }
  return true;
}

bool CQuery::MatchesMixed(const char16_t* name, size_t length) const {
  for (const CPattern& p : m_mixed) {
    if (!p.Matches(name, length)) return false;
  }
  return true;
}

bool CQuery::MatchesAll(const char16_t* name, size_t length) const {
  if (m_hasFixed && !MatchesFixed(name, length)) return false;
  // A query with no condition lists no name.
  if (!m_hasFixed && m_stars.empty() && m_mixed.empty() && m_plain.empty()) return false;
  return MatchesStars(name, length) && MatchesMixed(name, length) && MatchesPlain(name, length);
}

}  // namespace drawfind
