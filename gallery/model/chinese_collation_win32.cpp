#include <limits.h>
#include <locale.h>
#include <string.h>

#include <string>

#include "gallery/model/chinese_collation.h"
#include "shared/base/text.h"

namespace gallery {
namespace {

// Created once, at first use, for the life of the process.
_locale_t ChineseLocale() {
  static const _locale_t locale = _create_locale(LC_ALL, "Chinese_china");
  return locale;
}

}  // namespace

bool CompareNamesChinese(const std::u16string& a, const std::u16string& b) {
  std::string left = base::Utf16ToAnsi(a);
  std::string right = base::Utf16ToAnsi(b);
  _locale_t locale = ChineseLocale();
  // Without the locale the bytes of code page 936 still give a stable order.
  if (locale == nullptr) return strcmp(left.c_str(), right.c_str()) < 0;
  return _strcoll_l(left.c_str(), right.c_str(), locale) < 0;
}

std::string ChineseSortKey(const std::u16string& name) {
  std::string ansi = base::Utf16ToAnsi(name);
  _locale_t locale = ChineseLocale();
  if (locale == nullptr) return ansi;
  // The transformed text compares with strcmp as the original does with strcoll.
  size_t length = _strxfrm_l(nullptr, ansi.c_str(), 0, locale);
  if (length == size_t(-1) || length == INT_MAX) return ansi;
  std::string key(length + 1, '\0');
  _strxfrm_l(key.data(), ansi.c_str(), key.size(), locale);
  key.resize(length);
  return key;
}

}  // namespace gallery
