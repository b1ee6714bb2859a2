#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "gallery/model/chinese_collation.h"

namespace gallery {
namespace {

const icu::Collator* ChineseCollator() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(
        icu::Collator::createInstance(icu::Locale("zh", "CN"), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  return collator.get();
}

}  // namespace

bool CompareNamesChinese(const std::u16string& a, const std::u16string& b) {
  const icu::Collator* collator = ChineseCollator();
  if (collator == nullptr) return a < b;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString left(a.data(), static_cast<int32_t>(a.size()));
  icu::UnicodeString right(b.data(), static_cast<int32_t>(b.size()));
  return collator->compare(left, right, status) == UCOL_LESS;
}

}  // namespace gallery
