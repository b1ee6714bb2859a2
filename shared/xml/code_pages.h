// Encoding names and the code page numbers they stand for.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int kSystemCodePage = 0;
inline constexpr int kUnknownCodePage = -1;
inline constexpr int kUtf16LeCodePage = 1200;
inline constexpr int kUtf16BeCodePage = 1201;
inline constexpr int kUtf8CodePage = 65001;
inline constexpr int kUtf32CodePage = 65005;  // converted by the component itself

// 0 for an empty name, 65005 for names beginning "UTF-32", -1 for unknown
// names; otherwise looked up, ignoring A-Z case, among 365 names.
int CodePageOfName(std::u16string_view name);
