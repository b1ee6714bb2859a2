/*
 * Native versions of the two profile-file calls. The raw file bytes go straight to
 * FindProfileValue and SetProfileValue as UTF-8, with no encoding detection, and the changed text
 * is written back over the same file.
 */
#include <fstream>
#include <iterator>

#include "file_system.h"
#include "profile_file.h"
#include "profile_text.h"
#include "utf8.h"

namespace gallery {
namespace {

std::string ReadWholeFile(const std::u16string& path) {
  std::ifstream file(ToUtf8(fs::HostPath(path)), std::ios::binary);
  // A file that cannot be opened yields an empty string, so a read returns the default and a write
  // starts from empty text.
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

std::u16string ReadProfileFileString(const std::u16string& path, const std::u16string& section,
                                     const std::u16string& key, const std::u16string& defaultValue,
                                     size_t bufferChars) {
  if (bufferChars == 0) return std::u16string();
  std::string value;
  std::u16string result = FindProfileValue(ReadWholeFile(path), ToUtf8(section), ToUtf8(key), value)
                              ? FromUtf8(value)
                              : defaultValue;
  if (result.size() > bufferChars - 1) result.resize(bufferChars - 1);
  return result;
}

bool WriteProfileFileString(const std::u16string& path, const std::u16string& section,
                            const std::u16string& key, const std::u16string& value) {
  std::string text =
      SetProfileValue(ReadWholeFile(path), ToUtf8(section), ToUtf8(key), ToUtf8(value));
  std::ofstream file(ToUtf8(fs::HostPath(path)), std::ios::binary | std::ios::trunc);
  file << text;
  // The open truncates the file; the result only tells whether the stream is still good after the
  // flush.
  return static_cast<bool>(file.flush());
}

}  // namespace gallery
