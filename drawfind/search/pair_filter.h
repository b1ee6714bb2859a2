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
  // False only when the name cannot match.
  bool MayMatch(const uint8_t* packed, uint32_t length) const {
    if (length < 8) return MayMatchBytes(packed, length);
    // Eight bytes at a time, words overlapping by one byte so that every adjacent pair lies
    // inside one word; the last word ends at the name's end.
    for (uint32_t at = 0;; at += 7) {
      if (at + 8 > length) at = length - 8;
      uint64_t word;
      std::memcpy(&word, packed + at, 8);
      uint64_t second = EqualBytes(word | m_secondFold, m_secondBytes);
      if (m_single ? second != 0
                   : ((EqualBytes(word | m_firstFold, m_firstBytes) << 8) & second) != 0) {
        return true;
      }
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
  bool MayMatchBytes(const uint8_t* packed, uint32_t length) const {
    // Bit 0 of a byte's class: it may stand for the first byte; bit 1: for the second. A single
    // byte has only the second.
    uint8_t previous = m_single ? 2 : 0, hit = 0;
    for (uint32_t i = 0; i < length; ++i) {
      uint8_t c = m_classes[packed[i]];
      hit |= previous & c;
      previous = static_cast<uint8_t>(c << 1 | (m_single ? 2 : 0));
    }
    return hit != 0;
  }

  bool m_on = false;
  bool m_single = false;
  uint8_t m_classes[256] = {};
  // The pair's bytes repeated in every byte of a word, and 0x20 in every byte where folding lets
  // an upper-case letter stand for the byte (OR-ing 0x20 makes it lower case).
  uint64_t m_firstBytes = 0, m_secondBytes = 0;
  uint64_t m_firstFold = 0, m_secondFold = 0;
};

}  // namespace drawfind
