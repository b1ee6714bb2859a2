/*
 * Formats sizes and local times for the result list by printing ASCII with snprintf and widening
 * it byte by byte into UTF-16, which holds because the printed text is ASCII.
 */
#include "drawfind/app/result_text.h"

#include <cstdio>

namespace {

std::u16string Widen(const char* ascii) {
  return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii));
}

}  // namespace

std::u16string FormatFileSize(uint64_t bytes) {
  char text[64];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%d B", static_cast<int>(bytes));
  } else if (bytes <= 1048575) {
    std::snprintf(text, sizeof text, "%0.2f KB", bytes / 1024.0);
  } else if (bytes >= 1073741824ull) {
    std::snprintf(text, sizeof text, "%0.2f GB", bytes / 1073741824.0);
  } else {
    std::snprintf(text, sizeof text, "%0.2f MB", bytes / 1048576.0);
  }
  return Widen(text);
}

std::u16string FormatResultTime(const CLocalTime& time) {
  char digits[5][16];
  std::snprintf(digits[0], sizeof digits[0], "%d", time.year);
  std::snprintf(digits[1], sizeof digits[1], "%02d", time.month);
  std::snprintf(digits[2], sizeof digits[2], "%02d", time.day);
  std::snprintf(digits[3], sizeof digits[3], "%02d", time.hour);
  std::snprintf(digits[4], sizeof digits[4], "%02d", time.minute);
  // Month 3 and minute 7 print as 03月 and 07分 because of the %02d widths.
  return Widen(digits[0]) + u"年" + Widen(digits[1]) + u"月" + Widen(digits[2]) + u"日 " +
         Widen(digits[3]) + u"时" + Widen(digits[4]) + u"分";
}
