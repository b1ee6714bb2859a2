// A cheap first test of the matchers: a name can only match when its packed bytes hold two
// (where the 16-byte test can, three) bytes that every match needs, next to each other. The check
// has no dependency from one byte to the next, so it runs far faster than the automaton or
// decoding, which then see only the names that pass.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "drawfind/search/query.h"

namespace drawfind {

class CPairFilter {
 public:
  // Picks the longest literal run (no '?' or '*') of the query's terms and patterns; `fold` when
  // the query is folded (A-Z then also pass for a-z). Off when no run is found.
  void Build(const CQuery& query, bool fold);
  bool on() const { return m_on; }
  // False only when the name cannot match. The name lies in a record of a pool page: the
  // page's slack lets 16 bytes be read from the name's start, and the record's header a word
  // before it; bytes read outside the name are cleared, and a cleared byte can only let a name
  // through, never keep one out.
  bool MayMatch(const uint8_t* packed, uint32_t length) const {
#if defined(__SSE2__)
    // 16 bytes at a time, windows overlapping by two bytes so that every run of three lies
    // inside one; a name of up to 16 bytes is one window (what lies past its end cleared).
    if (length <= 16) {
      const __m128i indexes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      return WindowMayMatch(packed, _mm_cmplt_epi8(indexes, _mm_set1_epi8(char(length))));
    }
    for (uint32_t at = 0;; at += 14) {
      if (at + 16 > length) at = length - 16;
      if (WindowMayMatch(packed + at, _mm_set1_epi8(-1))) return true;
      if (at + 16 == length) return false;
    }
#else
    if (length < 16) {
      // Two words, without a branch on the length: the name's first eight bytes (what lies
      // past its end cleared) and its last eight (what lies before its start, the record's
      // header, shifted out). Up to 15 bytes every adjacent pair lies inside one of them.
      const uint32_t kept = length < 8 ? length : 8;
      if (kept == 0) return false;
      uint64_t head, tail;
      std::memcpy(&head, packed, 8);
      std::memcpy(&tail, packed + length - 8, 8);
      head &= ~uint64_t{0} >> (64 - 8 * kept);
      tail >>= 64 - 8 * kept;
      return WordMayMatch(head) || WordMayMatch(tail);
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
#endif
  }

 private:
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte i of a word is bits 8i..8i+7");
  // 0x80 in each byte of `word` that equals the byte of `pattern`, without carries between bytes.
  static uint64_t EqualBytes(uint64_t word, uint64_t pattern) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t x = word ^ pattern;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
  }
#if defined(__SSE2__)
  // Whether the bytes looked for lie in the 16 at `bytes` that `inside` keeps.
  bool WindowMayMatch(const uint8_t* bytes, __m128i inside) const {
    const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i second =
        _mm_and_si128(inside, _mm_cmpeq_epi8(_mm_or_si128(window, m_secondFold16), m_second16));
    if (m_single) return _mm_movemask_epi8(second) != 0;
    __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(window, m_firstFold16), m_first16),
                                 _mm_srli_si128(second, 1));
    if (m_triple) {
      const __m128i third =
          _mm_and_si128(inside, _mm_cmpeq_epi8(_mm_or_si128(window, m_thirdFold16), m_third16));
      hits = _mm_and_si128(hits, _mm_srli_si128(third, 2));
    }
    return _mm_movemask_epi8(hits) != 0;
  }
#endif
  // Whether the pair (or the single byte) lies in the word's eight bytes.
  bool WordMayMatch(uint64_t word) const {
    uint64_t second = EqualBytes(word | m_secondFold, m_secondBytes);
    return m_single ? second != 0
                    : ((EqualBytes(word | m_firstFold, m_firstBytes) << 8) & second) != 0;
  }

  bool m_on = false;
  bool m_single = false;
  bool m_triple = false;  // the run's third byte is looked for too (16-byte windows only)
  // The pair's bytes repeated in every byte of a word, and 0x20 in every byte where folding lets
  // an upper-case letter stand for the byte (OR-ing 0x20 makes it lower case).
  uint64_t m_firstBytes = 0, m_secondBytes = 0;
  uint64_t m_firstFold = 0, m_secondFold = 0;
  uint64_t m_thirdBytes = 0, m_thirdFold = 0;
#if defined(__SSE2__)
  // The same in 16 bytes.
  __m128i m_first16{}, m_second16{}, m_third16{};
  __m128i m_firstFold16{}, m_secondFold16{}, m_thirdFold16{};
#endif
};

}  // namespace drawfind
