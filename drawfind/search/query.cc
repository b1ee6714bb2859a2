/*
 * Compiles the space-separated terms of a name box and tests decoded names against them. Compile
 * folds each unit unless case is matched and sends each term, by its wildcards, to AddPlain,
 * AddFixed or AddPattern. These merge terms and return false for combinations no name can meet.
 * CPattern splits a star pattern once into an anchored prefix, suffix and middle segments, so
 * Matches needs one pass. MatchesAll ANDs all four tests.
 */
#include "drawfind/search/query.h"

#include <algorithm>

#include "drawfind/database/packed_name.h"

namespace drawfind {

namespace {

// '?' in the pattern accepts any unit. The caller must make `length` units of name readable.
bool SameAt(const char16_t* name, const char16_t* pattern, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (pattern[i] != u'?' && pattern[i] != name[i]) return false;
  }
  return true;
}

// First position >= from where `segment` ('?' fits any) matches inside name[from, end).
size_t FindSegment(const char16_t* name, size_t from, size_t end, const char16_t* segment,
                   size_t length) {
  if (end < length) return SIZE_MAX;
  for (size_t at = from; at + length <= end; ++at) {
    if (SameAt(name + at, segment, length)) return at;
  }
  return SIZE_MAX;
}

// Exact comparison with no wildcards. An empty term counts as found: std::search then returns
// `name`, which equals name + length for an empty name, so the or-clause is needed.
bool Contains(const char16_t* name, size_t length, const std::u16string& term) {
  if (term.size() > length) return false;
  return std::search(name, name + length, term.begin(), term.end()) != name + length ||
         term.empty();
}

}  // namespace

// `term` must be non-empty. Example: "ab**c*d" becomes "ab*c*d", with 2 stars, prefix 2 ("ab"),
// suffix 1 ("d") and one segment (3, 1) for "c".
CPattern::CPattern(const std::u16string& term)
    : anchoredStart_(term.front() != u'*'), anchoredEnd_(term.back() != u'*') {
  for (char16_t c : term) {
    if (c == u'*' && !text_.empty() && text_.back() == u'*') continue;
    if (c == u'*') ++stars_;
    text_ += c;
  }
  size_t first = text_.find(u'*'), last = text_.rfind(u'*');
  prefix_ = anchoredStart_ ? first : 0;
  suffix_ = anchoredEnd_ ? text_.size() - last - 1 : 0;
  for (size_t segment = first + 1; segment <= last;) {
    size_t next = text_.find(u'*', segment);
    if (next > segment) segments_.emplace_back(segment, next - segment);
    segment = next + 1;
  }
}

bool CPattern::Matches(const char16_t* name, size_t length) const {
  // Rejecting names shorter than the literal count keeps name + length - suffix_ in range and
  // keeps the prefix and suffix from overlapping.
  if (length < Literals()) return false;
  const char16_t* p = text_.data();
  size_t begin = 0, end = length;
  if (anchoredStart_) {
    if (!SameAt(name, p, prefix_)) return false;
    begin = prefix_;
  }
  if (anchoredEnd_) {
    if (!SameAt(name + length - suffix_, p + text_.size() - suffix_, suffix_)) return false;
    end = length - suffix_;
  }
  size_t at = begin;
  // Each segment takes its earliest fit after the previous one and before the suffix. The earliest
  // fit leaves the most room for later segments, so no backtracking is needed.
  for (const auto& [offset, segmentLength] : segments_) {
    size_t found = FindSegment(name, at, end, p + offset, segmentLength);
    if (found == SIZE_MAX) return false;
    at = found + segmentLength;
  }
  return at <= end;
}

void CQuery::Clear() {
  plain_.clear();
  hasFixed_ = false;
  fixed_.clear();
  stars_.clear();
  mixed_.clear();
  ascii_ = true;
}

bool CQuery::Empty() const {
  return plain_.empty() && !hasFixed_ && stars_.empty() && mixed_.empty();
}

// Only the pattern side has wildcards. "ab" fits "?b?" at 0, while "b?" does not fit "ab".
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

// Runs of spaces separate terms, and text of only spaces gives false. Example "a?c *x": "a?c" goes
// to AddFixed and "*x" to AddPattern. A term with both wildcards becomes a mixed pattern.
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
      if (c >= 128) ascii_ = false;
      term += matchCase ? c : FoldUnit(c);
    }
    anyTerm = true;
    bool ok = !question && !star ? AddPlain(term)
              : !star            ? AddFixed(term)
                                 : AddPattern(term, stars, question);
    if (!ok) return false;
  }
  return anyTerm;
}

bool CQuery::AddPlain(const std::u16string& term) {
  // Example: with fixed "a?c", the term "abc" fits at 0. Being as long, it replaces the fixed,
  // which now needs 'b'.
  if (hasFixed_) {
    if (!FitsInto(term, fixed_)) return false;
    if (term.size() == fixed_.size()) fixed_ = term;
  }
  if (plain_.empty()) {
    plain_.push_back(term);
    return true;
  }
  // A term found inside a kept term adds no condition and is dropped.
  if (plain_[0].find(term) != std::u16string::npos) return true;
  for (size_t k = 1; k < plain_.size(); ++k) {
    if (plain_[k].size() >= term.size() && plain_[k].find(term) != std::u16string::npos) {
      return true;
    }
  }
  // Past index 0, terms stay longest first. Adding "mno" to ["ab", "xyz", "pq"] inserts it at 2,
  // after "xyz".
  size_t at = 1;
  while (at < plain_.size() && plain_[at].size() >= term.size()) ++at;
  plain_.insert(plain_.begin() + at, term);
  return true;
}

bool CQuery::AddFixed(const std::u16string& term) {
  // Two fixed terms merge position by position: "a?c" with "?bc" gives "abc". A different length
  // or a clashing unit makes the query unmatchable.
  if (hasFixed_) {
    if (term.size() != fixed_.size()) return false;
    for (size_t k = 0; k < term.size(); ++k) {
      if (fixed_[k] == u'?') {
        fixed_[k] = term[k];
      } else if (term[k] != u'?' && term[k] != fixed_[k]) {
        return false;
      }
    }
    return true;
  }
  // The first fixed term must hold every plain term and be at least as long as each pattern's
  // literal count.
  for (const std::u16string& p : plain_) {
    if (!FitsInto(p, term)) return false;
  }
  for (const auto* list : {&stars_, &mixed_}) {
    for (const CPattern& pattern : *list) {
      if (pattern.Literals() > term.size()) return false;
    }
  }
  hasFixed_ = true;
  fixed_ = term;
  return true;
}

bool CQuery::AddPattern(const std::u16string& term, size_t stars, bool mixed) {
  if (stars == term.size()) return true;  // only stars: matches every name
  // A pattern needing more literals than the fixed length could never match alongside it.
  if (hasFixed_ && fixed_.size() < term.size() - stars) return false;
  auto& list = mixed ? mixed_ : stars_;
  list.insert(list.begin(), CPattern(term));
  return true;
}

bool CQuery::MatchesFixed(const char16_t* name, size_t length) const {
  return length == fixed_.size() && SameAt(name, fixed_.data(), length);
}

bool CQuery::MatchesPlain(const char16_t* name, size_t length) const {
  for (const std::u16string& term : plain_) {
    if (!Contains(name, length, term)) return false;
  }
  return true;
}

bool CQuery::MatchesStars(const char16_t* name, size_t length) const {
  for (const CPattern& p : stars_) {
    if (!p.Matches(name, length)) return false;
  }
  return true;
}

bool CQuery::MatchesMixed(const char16_t* name, size_t length) const {
  for (const CPattern& p : mixed_) {
    if (!p.Matches(name, length)) return false;
  }
  return true;
}

bool CQuery::MatchesAll(const char16_t* name, size_t length) const {
  if (hasFixed_ && !MatchesFixed(name, length)) return false;
  // A query with no condition lists no name.
  if (!hasFixed_ && stars_.empty() && mixed_.empty() && plain_.empty()) return false;
  return MatchesStars(name, length) && MatchesMixed(name, length) && MatchesPlain(name, length);
}

}  // namespace drawfind
