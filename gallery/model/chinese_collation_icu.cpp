/*
 * Orders names with ICU's collator for the zh/CN locale, made once and shared by both functions.
 * When the collator cannot be created, both functions fall back to plain UTF-16 code-unit order,
 * so a comparison and a sort key still agree.
 */
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "gallery/model/chinese_collation.h"

namespace gallery {
namespace {

const icu::Collator* ChineseCollator() {
  // The function-local static is initialised once, even with concurrent first calls. A failed
  // createInstance leaves it null, and every caller checks for that.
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
  // The fallback compares code units, the same order the fallback key below encodes.
  if (collator == nullptr) return a < b;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString left(a.data(), static_cast<int32_t>(a.size()));
  icu::UnicodeString right(b.data(), static_cast<int32_t>(b.size()));
  // The status is not checked. Equal names give false both ways, which keeps the order strict.
  return collator->compare(left, right, status) == UCOL_LESS;
}

std::string ChineseSortKey(const std::u16string& name) {
  const icu::Collator* collator = ChineseCollator();
  if (collator == nullptr) {
    // Code units, high byte first, keep the fallback's order of CompareNamesChinese.
    std::string key;
    for (char16_t unit : name) {
      key.push_back(char(unit >> 8));
      key.push_back(char(unit & 0xFF));
    }
    return key;
  }
  icu::UnicodeString text(name.data(), static_cast<int32_t>(name.size()));
  // 64 bytes is a first guess. getSortKey returns the full length it needs, closing zero included,
  // even when the buffer is too short. A longer key is then fetched again at exactly that size,
  // e.g. 80 bytes on the second call.
  std::string key(64, '\0');
  int32_t length = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()),
                                        static_cast<int32_t>(key.size()));
  if (length > static_cast<int32_t>(key.size())) {
    key.resize(size_t(length));
    length = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
  }
  key.resize(length > 0 ? size_t(length - 1) : 0);  // without the closing zero
  return key;
}

}  // namespace gallery
