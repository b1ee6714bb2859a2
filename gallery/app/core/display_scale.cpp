#include "gallery/app/core/display_scale.h"

#include <charconv>
#include <string>

namespace gallery {

float ParseRate(const std::u16string& rate) {
  size_t i = 0;
  while (i < rate.size() && (rate[i] == u' ' || (rate[i] >= u'\t' && rate[i] <= u'\r'))) ++i;
  // Only ASCII can be part of a number; the rest ends it.
  std::string ascii;
  for (; i < rate.size() && rate[i] < 0x80; ++i) ascii.push_back(static_cast<char>(rate[i]));
  const char* begin = ascii.c_str();
  const char* end = begin + ascii.size();
  bool negative = false;
  if (begin != end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
  double value = 0;
  auto result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ec != std::errc()) return 0.0f;
  return static_cast<float>(negative ? -value : value);
}

float ScaleFromScreen(int width, int height) {
  if (width <= 1800 && height <= 1800) return 1.0f;
  double byWidth = width / 1500.0;
  double byHeight = height / 800.0;
  // Each step in single precision, as the factor is kept: 1920 x 1080 gives
  // 1.28f, times 100 rounds to exactly 128.
  volatile float factor = static_cast<float>(byWidth < byHeight ? byWidth : byHeight);
  volatile float hundredths = factor * 100.0f;
  return static_cast<float>(static_cast<int>(hundredths)) / 100.0f;
}

int BaseFontHeight(float scale) {
  if (scale <= 1.0f) return 18;
  int scaled = static_cast<int>(18.0f * scale);
  if (scale < 2.0f) return scaled - static_cast<int>(10.0f * scale) % 10;
  return scaled - 10;
}

DisplayScale ComputeDisplayScale(const std::u16string& rate, int width, int height) {
  DisplayScale result;
  if (rate != u"-1") {
    result.scale = ParseRate(rate);
    // "nan" and "inf" read as numbers; neither is a scale.
    if (!(result.scale >= 1.0f && result.scale <= 5.0f)) result.scale = 1.0f;
  } else {
    result.scale = ScaleFromScreen(width, height);
  }
  // Band limits compared in single precision, so a "Rate" written exactly at
  // a limit lands in the upper band.
  float s = result.scale;
  if (s < 1.2f) {
    result.skinSuffix = u"_1";
    result.pictureScale = 1.0f;
  } else if (s < 1.86f) {
    result.skinSuffix = u"_2";
    result.pictureScale = 1.5f;
  } else if (s < 2.53f) {
    result.skinSuffix = u"_3";
    result.pictureScale = 2.5f;
  } else {
    result.skinSuffix = u"_4";
    result.pictureScale = 3.5f;
  }
  result.baseFontHeight = BaseFontHeight(s);
  return result;
}

}  // namespace gallery
