#include "update/core/number_text.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace update {

namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

size_t SkipBlanks(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

}  // namespace

double ParseLeadingDecimal(std::u16string_view text) {
  // Copy the accepted prefix as ASCII and let strtod convert it; the prefix
  // grammar is checked here so strtod never sees "inf", "nan" or hex forms.
  std::string ascii;
  size_t i = SkipBlanks(text);
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
    ascii += static_cast<char>(text[i++]);
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ascii += static_cast<char>(text[i++]), ++digits;
  if (i < text.size() && text[i] == u'.') {
    ascii += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) ascii += static_cast<char>(text[i++]), ++digits;
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
      exponent += static_cast<char>(text[j++]);
    size_t exponentDigits = 0;
    while (j < text.size() && IsDigit(text[j]))
      exponent += static_cast<char>(text[j++]), ++exponentDigits;
    if (exponentDigits > 0) ascii += exponent;
  }
  // The "C" locale is the default of both programs and tests, so "." is the point.
  return std::strtod(ascii.c_str(), nullptr);
}

long long ParseLeadingInteger(std::u16string_view text) {
  size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  constexpr long long kMax = std::numeric_limits<long long>::max();
  long long value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    int digit = text[i] - u'0';
    if (value > (kMax - digit) / 10) {
      value = kMax;
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace update
