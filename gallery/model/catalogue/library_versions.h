// Which version of each library is installed (version.ini below the library root), and the
// integer rule that says whether the catalogue's version is newer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gallery {

inline constexpr char16_t kVersionSection[] = u"version";

// A decimal version or size as the runtime's integer reading takes it: blanks, an optional
// sign, the digits up to the first other character; no digits reads as 0. Saturates instead
// of overflowing.
int64_t DecimalValue(std::u16string_view text);

// "12" is newer than "9": versions compare as integers, never as text.
inline bool IsNewerVersion(std::u16string_view catalogueVersion,
                           std::u16string_view installedVersion) {
  return DecimalValue(installedVersion) < DecimalValue(catalogueVersion);
}

// The installed version of a library: "0" when the file or the key is missing (read into a
// buffer of 25 characters).
std::u16string ReadInstalledVersion(const std::u16string& libraryRoot,
                                    const std::u16string& library);

// Records the version a library was installed from; the file is replaced atomically.
bool WriteInstalledVersion(const std::u16string& libraryRoot, const std::u16string& library,
                           const std::u16string& version);

}  // namespace gallery
