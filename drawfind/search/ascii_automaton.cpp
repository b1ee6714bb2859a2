#include "drawfind/search/ascii_automaton.h"

#include <deque>

#include "drawfind/database/packed_name.h"

namespace drawfind {

bool CAsciiAutomaton::Build(const std::vector<std::u16string>& terms, bool matchCase) {
  if (terms.size() > kMaxTerms) return false;
  constexpr uint16_t kMissing = 0xFFFF;
  m_next.assign(128, kMissing);
  m_output.assign(1, 0);
  m_all = 0;
  for (size_t k = 0; k < terms.size(); ++k) {
    uint32_t state = 0;
    for (char16_t c : terms[k]) {
      uint32_t unit = c & 0x7F;
      if (m_next[state * 128 + unit] == kMissing) {
        m_next[state * 128 + unit] = static_cast<uint16_t>(m_output.size());
        m_next.resize(m_next.size() + 128, kMissing);
        m_output.push_back(0);
      }
      state = m_next[state * 128 + unit];
    }
    m_output[state] |= uint64_t{1} << (k + 1);
    m_all |= uint64_t{1} << (k + 1);
  }
  // Breadth-first completion: missing transitions of the root return to it; any other state
  // borrows its failure state's transition, which is complete because it is shallower.
  std::vector<uint16_t> failure(m_output.size(), 0);
  std::deque<uint16_t> queue;
  for (uint32_t c = 0; c < 128; ++c) {
    uint16_t& to = m_next[c];
    if (to == kMissing) {
      to = 0;
    } else {
      failure[to] = 0;
      queue.push_back(to);
    }
  }
  while (!queue.empty()) {
    uint16_t state = queue.front();
    queue.pop_front();
    m_output[state] |= m_output[failure[state]];
    for (uint32_t c = 0; c < 128; ++c) {
      uint16_t& to = m_next[state * 128 + c];
      uint16_t borrowed = m_next[failure[state] * 128 + c];
      if (to == kMissing) {
        to = borrowed;
      } else {
        failure[to] = borrowed;
        queue.push_back(to);
      }
    }
  }
  m_term.clear();
  if (terms.size() == 1) m_term.assign(terms[0].begin(), terms[0].end());
  // All 256 bytes, so that no byte of a damaged name reads outside the map.
  m_fold.resize(256);
  for (int c = 0; c < 256; ++c) {
    m_fold[c] = matchCase || c >= 128 ? static_cast<uint8_t>(c) : kFoldTable[c];
  }
  // Folding is part of the table: an upper-case byte moves as its lower-case letter does.
  if (!matchCase) {
    for (size_t state = 0; state < m_output.size(); ++state) {
      for (int c = 'A'; c <= 'Z'; ++c)
        m_next[state * 128 + c] = m_next[state * 128 + kFoldTable[c]];
    }
  }
  return true;
}

}  // namespace drawfind
