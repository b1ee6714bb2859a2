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
  m_on = !run.empty();
  if (!m_on) return;
  std::string packed = EncodeName(run);
  // A three-byte group is told apart by its code unit, not by the marker every group shares.
  size_t at = static_cast<uint8_t>(packed[0]) >= 0x80 ? 1 : 0;
  m_single = packed.size() < at + 2;
  uint8_t a = static_cast<uint8_t>(packed[at]);
  uint8_t b = m_single ? 0 : static_cast<uint8_t>(packed[at + 1]);
  constexpr uint64_t kEveryByte = 0x0101010101010101ull;
  // Folding applies to letters only, and an upper-case letter differs from its lower case by
  // 0x20: OR-ing 0x20 into a name byte compares it folded. For a byte without 0x20 nothing
  // folds to it, so it is compared as it is. Other bytes OR-ed with 0x20 (inside a group, or
  // punctuation) may pass too: the test may let too much through, never too little.
  auto foldMask = [&](uint8_t target) { return fold && (target & 0x20) ? 0x20 * kEveryByte : 0; };
  uint8_t second = m_single ? a : b;  // a single byte is looked for as the second
  m_firstBytes = a * kEveryByte;
  m_secondBytes = second * kEveryByte;
  m_firstFold = foldMask(a);
  m_secondFold = foldMask(second);
  // A third byte of the run, where there is one, which the 16-byte windows take for free.
  m_triple = !m_single && packed.size() >= at + 3;
  const uint8_t c = m_triple ? static_cast<uint8_t>(packed[at + 2]) : 0;
  m_thirdBytes = c * kEveryByte;
  m_thirdFold = foldMask(c);
#if defined(__SSE2__)
  auto wide = [](uint64_t word) { return _mm_set1_epi64x(static_cast<long long>(word)); };
  m_first16 = wide(m_firstBytes);
  m_second16 = wide(m_secondBytes);
  m_third16 = wide(m_thirdBytes);
  m_firstFold16 = wide(m_firstFold);
  m_secondFold16 = wide(m_secondFold);
  m_thirdFold16 = wide(m_thirdFold);
#endif
}

}  // namespace drawfind
