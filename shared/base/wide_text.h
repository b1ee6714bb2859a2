// Text bridges between portable code (UTF-16 in char16_t) and Win32 (wchar_t). wchar_t is 16
// bits on Windows, so both hold the same code units.
#pragma once

#include <string>

#ifdef _WIN32
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 text must be UTF-16");

namespace base {

inline const wchar_t* AsWide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline wchar_t* AsWide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
inline std::wstring ToWide(const std::u16string& text) {
  return std::wstring(AsWide(text), text.size());
}
inline std::u16string ToU16(const std::wstring& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.c_str()), text.size());
}
inline std::u16string ToU16(const wchar_t* text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

}  // namespace base
#endif
