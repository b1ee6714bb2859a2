#pragma once
// Reads numbers from the leading part of a text, the way the host writes
// them ("1.25", "0", "3.5"). Locale-independent: the decimal point is ".".
#include <string_view>

namespace update {

// Leading decimal number (optional blanks, sign, digits, fraction, exponent);
// 0 when nothing is readable.
double ParseLeadingDecimal(std::u16string_view text);

// Leading decimal integer (optional blanks and sign); 0 when nothing is
// readable; saturates instead of overflowing.
long long ParseLeadingInteger(std::u16string_view text);

}  // namespace update
