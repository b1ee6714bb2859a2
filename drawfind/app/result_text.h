#pragma once
// Texts of the result list's size and time columns.
#include <cstdint>
#include <string>

// "%d B" below 1 KiB, "%0.2f KB" below 1 MiB, "%0.2f GB" from 1 GiB on, else "%0.2f MB".
std::u16string FormatFileSize(uint64_t bytes);

struct CLocalTime {
  int year, month, day, hour, minute;
};

// "%d年%02d月%02d日 %02d时%02d分".
std::u16string FormatResultTime(const CLocalTime& time);
