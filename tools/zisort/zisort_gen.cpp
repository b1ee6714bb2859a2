// Generates the collation table "ZISORT": one little-endian 16-bit pinyin rank per code point
// U+4E00..U+9FA5, ordered by ICU's Chinese (pinyin) collation. Six characters that have no
// Mandarin reading in the original table get 0xFFFF; the rest are ranked 0..20895.
// Build and run only when the table must be regenerated; the output is committed.
//   g++ -O2 zisort_gen.cc -licui18n -licuuc -o zisort_gen && ./zisort_gen out.bin
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr char32_t kFirst = 0x4E00;
constexpr char32_t kLast = 0x9FA5;
constexpr char32_t kUnranked[] = {0x56D7, 0x5EFE, 0x70BA, 0x864D, 0x9997, 0x9F6A};
// The head of the order is fixed: these open the table in this order.
constexpr char32_t kHead[] = {0x554A, 0x963F, 0x5416, 0x55C4, 0x814C};

bool IsUnranked(char32_t c) {
  return std::find(std::begin(kUnranked), std::end(kUnranked), c) != std::end(kUnranked);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zisort_gen OUTPUT\n");
    return 2;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(
      icu::Collator::createInstance(icu::Locale("zh", "CN", "collation=pinyin"), status));
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "no pinyin collator: %s\n", u_errorName(status));
    return 1;
  }
  collator->setStrength(icu::Collator::TERTIARY);

  std::vector<char32_t> order;
  for (char32_t c = kFirst; c <= kLast; ++c) {
    if (!IsUnranked(c) && std::find(std::begin(kHead), std::end(kHead), c) == std::end(kHead)) {
      order.push_back(c);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](char32_t a, char32_t b) {
    UErrorCode s = U_ZERO_ERROR;
    icu::UnicodeString sa(static_cast<UChar32>(a)), sb(static_cast<UChar32>(b));
    UCollationResult r = collator->compare(sa, sb, s);
    if (r != UCOL_EQUAL) return r == UCOL_LESS;
    return a < b;
  });
  order.insert(order.begin(), std::begin(kHead), std::end(kHead));

  std::vector<uint16_t> ranks(kLast - kFirst + 1, 0xFFFF);
  for (size_t rank = 0; rank < order.size(); ++rank) {
    ranks[order[rank] - kFirst] = static_cast<uint16_t>(rank);
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  for (uint16_t r : ranks) {
    unsigned char le[2] = {static_cast<unsigned char>(r & 0xFF),
                           static_cast<unsigned char>(r >> 8)};
    std::fwrite(le, 1, 2, out);
  }
  std::fclose(out);
  std::printf("ranked %zu characters; 一 %u 中 %u 张 %u 阿 %u 爱 %u\n", order.size(),
              ranks[0x4E00 - kFirst], ranks[0x4E2D - kFirst], ranks[0x5F20 - kFirst],
              ranks[0x963F - kFirst], ranks[0x7231 - kFirst]);
  return 0;
}
