#include "drawfind/search/ascii_automaton.h"

#include <deque>

#include "drawfind/database/packed_name.h"

namespace drawfind {

bool CAsciiAutomaton::Build(const std::vector<std::u16string>& terms, bool matchCase) {
  if (terms.size() > kMaxTerms) return false;
  constexpr uint16_t kMissing = 0xFFFF;
  next_.assign(128, kMissing);
  output_.assign(1, 0);
  all_ = 0;
  for (size_t k = 0; k < terms.size(); ++k) {
    uint32_t state = 0;
    for (char16_t c : terms[k]) {
      uint32_t unit = c & 0x7F;
      if (next_[state * 128 + unit] == kMissing) {
        next_[state * 128 + unit] = static_cast<uint16_t>(output_.size());
        next_.resize(next_.size() + 128, kMissing);
        output_.push_back(0);
      }
      state = next_[state * 128 + unit];
    }
    output_[state] |= uint64_t{1} << (k + 1);
    all_ |= uint64_t{1} << (k + 1);
  }
  // Breadth-first completion: missing transitions of the root return to it; any other state
  // borrows its failure state's transition, which is complete because it is shallower.
  std::vector<uint16_t> failure(output_.size(), 0);
  std::deque<uint16_t> queue;
  for (uint32_t c = 0; c < 128; ++c) {
    uint16_t& to = next_[c];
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
    output_[state] |= output_[failure[state]];
    for (uint32_t c = 0; c < 128; ++c) {
      uint16_t& to = next_[state * 128 + c];
      uint16_t borrowed = next_[failure[state] * 128 + c];
      if (to == kMissing) {
        to = borrowed;
      } else {
        failure[to] = borrowed;
        queue.push_back(to);
      }
    }
  }
  // Folding is part of the table: an upper-case byte moves as its lower-case letter does.
  if (!matchCase) {
    for (size_t state = 0; state < output_.size(); ++state) {
      for (int c = 'A'; c <= 'Z'; ++c) next_[state * 128 + c] = next_[state * 128 + kFoldTable[c]];
    }
  }
  return true;
}

}  // namespace drawfind
