// The plain ASCII matcher: a deterministic automaton (trie of the terms completed through
// failure links) that walks the packed bytes of a name without decoding it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drawfind {

class CAsciiAutomaton {
 public:
  // The set of terms fits 63 bits (bit k for term k = 1, 2, ...).
  static constexpr size_t kMaxTerms = 63;

  // Terms of code units below 128. False when there are more than kMaxTerms.
  bool Build(const std::vector<std::u16string>& terms, bool matchCase);
  // True when every term occurs in the packed name (three-byte groups break a match).
  bool Matches(const uint8_t* packed, uint32_t length) const {
    const uint16_t* table = m_next.data();
    const uint64_t* out = m_output.data();
    uint64_t seen = 0;
    uint32_t state = 0;
    for (uint32_t i = 0; i < length; ++i) {
      uint8_t b = packed[i];
      if (b & 0x80) {
        i += 2;
        state = 0;
        continue;
      }
      state = table[state * 128 + b];
      seen |= out[state];
    }
    return (seen & m_all) == m_all;
  }
  // The same for a name without three-byte groups (not flagged non-ASCII). With one term the
  // term is looked for directly, which costs less per byte than the automaton's walk.
  bool MatchesAsciiName(const uint8_t* packed, uint32_t length) const {
    if (m_term.empty()) return Matches(packed, length);
    const size_t size = m_term.size();
    const uint8_t* term = m_term.data();
    const uint8_t* fold = m_fold.data();
    for (uint32_t at = 0; at + size <= length; ++at) {
      if (fold[packed[at]] != term[0]) continue;
      size_t i = 1;
      while (i < size && fold[packed[at + i]] == term[i]) ++i;
      if (i == size) return true;
    }
    return false;
  }
  size_t StateCount() const { return m_output.size(); }

 private:
  std::vector<uint16_t> m_next;    // 128 transitions per state
  std::vector<uint64_t> m_output;  // terms ending at the state, through its failure links
  uint64_t m_all = 0;
  // The query's only term, as its bytes (empty with several terms), and the byte map names are
  // compared through (folding A-Z unless match case is on).
  std::vector<uint8_t> m_term;
  std::vector<uint8_t> m_fold;
};

}  // namespace drawfind
