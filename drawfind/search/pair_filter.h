// A cheap first test of the matchers: a name can only match when its packed bytes hold two
// bytes that every match needs, next to each other. The check has no dependency from one byte to
// the next, so it runs far faster than the automaton or decoding, which then see only the names
// that pass.
#pragma once

#include <cstdint>
#include <string>

#include "drawfind/search/query.h"

namespace drawfind {

class CPairFilter {
 public:
  // Picks the longest literal run (no '?' or '*') of the query's terms and patterns; `fold` when
  // the query is folded (A-Z then also pass for a-z). Off when no run is found.
  void Build(const CQuery& query, bool fold);
  bool on() const { return on_; }
  // False only when the name cannot match.
  bool MayMatch(const uint8_t* packed, uint32_t length) const {
    if (single_) {
      uint8_t any = 0;
      for (uint32_t i = 0; i < length; ++i) any |= first_[packed[i]];
      return any != 0;
    }
    uint8_t previous = 0, hit = 0;
    for (uint32_t i = 0; i < length; ++i) {
      uint8_t b = packed[i];
      hit |= previous & second_[b];
      previous = first_[b];
    }
    return hit != 0;
  }

 private:
  bool on_ = false;
  bool single_ = false;
  uint8_t first_[256] = {};  // 1 for bytes that may stand for the first byte of the pair
  uint8_t second_[256] = {};
};

}  // namespace drawfind
