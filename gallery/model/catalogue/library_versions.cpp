/*
 * Parses versions and sizes as saturating integers, and reads or writes each library's installed
 * version as a key of the version section in version.ini under the library root.
 */
#include "gallery/model/catalogue/library_versions.h"

#include <limits>

#include "gallery/model/gallery_paths.h"
#include "gallery/model/profile_file.h"

namespace gallery {

namespace {
constexpr size_t kVersionBufferChars = 25;
}  // namespace

int64_t DecimalValue(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    int digit = text[i] - u'0';
    // Example: with value 922337203685477580 and digit 8, (max − 8) / 10 = 922337203685477579 is
    // below value, so value pins to max and stays there for any further digits.
    value = value > (kLimit - digit) / 10 ? kLimit : value * 10 + digit;
  }
  return negative ? -value : value;
}

std::u16string ReadInstalledVersion(const std::u16string& libraryRoot,
                                    const std::u16string& library) {
  // A missing file or key reads as "0", so a library that was never installed compares as version
  // 0.
  return ReadProfileFileString(VersionIniPathOf(libraryRoot), kVersionSection, library, u"0",
                               kVersionBufferChars);
}

bool WriteInstalledVersion(const std::u16string& libraryRoot, const std::u16string& library,
                           const std::u16string& version) {
  return WriteProfileFileString(VersionIniPathOf(libraryRoot), kVersionSection, library, version);
}

}  // namespace gallery
