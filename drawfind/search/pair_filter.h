// A cheap first test of the matchers: a name can only match when its packed bytes hold two
// bytes that every match needs, next to each other. The check has no dependency from one byte to
// the next, so it runs far faster than the automaton or decoding, which then see only the names
// that pass.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "drawfind/search/query.h"

namespace drawfind {

class CPairFilter {
 public:
  // Picks the longest literal run (no '?' or '*') of the query's terms and patterns; `fold` when
  // the query is folded (A-Z then also pass for a-z). Off when no run is found.
  void Build(const CQuery& query, bool fold);
  bool on() const { return m_on; }
  // False only when the name cannot match. The name lies in a record pool page, whose slack
  // lets a short name be read as one word: the bytes past its end are cleared, and a cleared
  // byte can only let a name through, never keep one out.
  bool MayMatch(const uint8_t* packed, uint32_t length) const {
    if (length < 8) {
      uint64_t word;
      std::memcpy(&word, packed, 8);
      return WordMayMatch(word & ((uint64_t{1} << (8 * length)) - 1));
    }
    // Eight bytes at a time, words overlapping by one byte so that every adjacent pair lies
    // inside one word; the last word ends at the name's end.
    for (uint32_t at = 0;; at += 7) {
      if (at + 8 > length) at = length - 8;
      uint64_t word;
      std::memcpy(&word, packed + at, 8);
      if (WordMayMatch(word)) return true;
      if (at + 8 == length) return false;
    }
  }

 private:
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte i of a word is bits 8i..8i+7");
  // 0x80 in each byte of `word` that equals the byte of `pattern`, without carries between bytes.
  static uint64_t EqualBytes(uint64_t word, uint64_t pattern) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t x = word ^ pattern;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
  }
  // Whether the pair (or the single byte) lies in the word's eight bytes.
  bool WordMayMatch(uint64_t word) const {
    uint64_t second = EqualBytes(word | m_secondFold, m_secondBytes);
    return m_single ? second != 0
                    : ((EqualBytes(word | m_firstFold, m_firstBytes) << 8) & second) != 0;
  }

  bool m_on = false;
  bool m_single = false;
  // The pair's bytes repeated in every byte of a word, and 0x20 in every byte where folding lets
  // an upper-case letter stand for the byte (OR-ing 0x20 makes it lower case).
  uint64_t m_firstBytes = 0, m_secondBytes = 0;
  uint64_t m_firstFold = 0, m_secondFold = 0;
};

}  // namespace drawfind
