/*
 * Windows versions of the profile-file calls, which pass the strings straight to the system's
 * wide-character profile functions.
 */
#include <windows.h>

#include <vector>

#include "profile_file.h"

namespace gallery {
namespace {
// char16_t and wchar_t are both 16-bit on Windows, so the pointer is reinterpreted rather than
// converted. It stays valid only while the argument string lives.
const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
}  // namespace

std::u16string ReadProfileFileString(const std::u16string& path, const std::u16string& section,
                                     const std::u16string& key, const std::u16string& defaultValue,
                                     size_t bufferChars) {
  if (bufferChars == 0) return std::u16string();
  std::vector<wchar_t> buffer(bufferChars, L'\0');
  DWORD length =
      ::GetPrivateProfileStringW(Wide(section), Wide(key), Wide(defaultValue), buffer.data(),
                                 static_cast<DWORD>(bufferChars), Wide(path));
  // The returned count excludes the terminator, so the string holds exactly the characters the
  // system copied, at most bufferChars - 1.
  return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
}

bool WriteProfileFileString(const std::u16string& path, const std::u16string& section,
                            const std::u16string& key, const std::u16string& value) {
  return ::WritePrivateProfileStringW(Wide(section), Wide(key), Wide(value), Wide(path)) != FALSE;
}

}  // namespace gallery
