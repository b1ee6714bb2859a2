/*
 * Converts a signed number to UTF-16 decimal text by widening its ASCII digits.
 */
#include "drawfind/database/user_interface.h"

#include <cstdint>

namespace drawfind {

std::u16string DecimalText(long long value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace drawfind
