#include <locale.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "chinese_collation.h"

namespace gallery {
namespace {

std::string ToAnsi(const std::u16string& text) {
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.c_str());
  int bytes = ::WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string ansi(bytes > 0 ? static_cast<size_t>(bytes) : 0, '\0');
  if (bytes > 0) {
    ::WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), ansi.data(), bytes,
                          nullptr, nullptr);
  }
  return ansi;
}

// Created once, at first use, for the life of the process.
_locale_t ChineseLocale() {
  static const _locale_t locale = _create_locale(LC_ALL, "Chinese_china");
  return locale;
}

}  // namespace

bool CompareNamesChinese(const std::u16string& a, const std::u16string& b) {
  std::string left = ToAnsi(a);
  std::string right = ToAnsi(b);
  _locale_t locale = ChineseLocale();
  // Without the locale the bytes of code page 936 still give a stable order.
  if (locale == nullptr) return strcmp(left.c_str(), right.c_str()) < 0;
  return _strcoll_l(left.c_str(), right.c_str(), locale) < 0;
}

}  // namespace gallery
