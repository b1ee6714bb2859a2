#include "drawfind/search/pair_filter.h"

#include "drawfind/database/packed_name.h"

namespace drawfind {

namespace {

// The longest run of `text` without wildcards.
void TakeLongestRun(const std::u16string& text, std::u16string* best) {
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'?' && text[i] != u'*') continue;
    if (i - start > best->size()) *best = text.substr(start, i - start);
    start = i + 1;
  }
}

}  // namespace

void CPairFilter::Build(const CQuery& query, bool fold) {
  std::u16string run;
  for (const std::u16string& term : query.plain()) {
    if (term.size() > run.size()) run = term;
  }
  if (query.hasFixed()) TakeLongestRun(query.fixed(), &run);
  for (const CPattern& p : query.stars()) TakeLongestRun(p.text(), &run);
  for (const CPattern& p : query.mixed()) TakeLongestRun(p.text(), &run);
  on_ = !run.empty();
  if (!on_) return;
  std::string packed = EncodeName(run);
  // A three-byte group is told apart by its code unit, not by the marker every group shares.
  size_t at = static_cast<uint8_t>(packed[0]) >= 0x80 ? 1 : 0;
  single_ = packed.size() < at + 2;
  uint8_t a = static_cast<uint8_t>(packed[at]);
  uint8_t b = single_ ? 0 : static_cast<uint8_t>(packed[at + 1]);
  for (int c = 0; c < 256; ++c) {
    // Folding applies only to ASCII characters, but a byte inside a group must still pass as
    // itself: the test may let too much through, never too little.
    uint8_t folded =
        fold && c < 0x80 ? static_cast<uint8_t>(kFoldTable[c]) : static_cast<uint8_t>(c);
    first_[c] = c == a || folded == a;
    second_[c] = !single_ && (c == b || folded == b);
  }
}

}  // namespace drawfind
