/*
 * Reads and changes values in initialization files: the file's bytes are decoded to UTF-8, handed
 * to FindProfileValue or SetProfileValue, and after a change encoded back the way the file was
 * laid out. Each write reads the file again first, so its encoding is detected anew on every call.
 */
#include "gallery/model/profile_file.h"

#include "gallery/model/profile_text.h"
#include "shared/base/file.h"
#include "shared/base/text.h"

namespace gallery {
namespace {

// How a file's bytes are laid out; a changed file is written back the same way, so the
// system's own profile functions still read it.
enum class Encoding { kAnsi, kUtf8, kUtf8WithMark, kUtf16 };

struct DecodedText {
  std::string utf8;
  Encoding encoding = Encoding::kAnsi;
};

bool IsAscii(const std::string& bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The order of the tests matters: a UTF-16 mark wins, then a UTF-8 mark, then text that is valid
// UTF-8 and holds at least one byte of 0x80 or above. Anything else, pure ASCII and an empty file
// included, is read through the ANSI code page and stays kAnsi.
DecodedText Decode(const std::string& bytes) {
  DecodedText decoded;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    std::u16string text;
    // Each pair of bytes is read low byte first, and an odd last byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    decoded.utf8 = base::Utf16ToUtf8(text);
    decoded.encoding = Encoding::kUtf16;
  } else if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    decoded.utf8 = bytes.substr(3);
    decoded.encoding = Encoding::kUtf8WithMark;
  } else if (std::u16string ignored; !IsAscii(bytes) && base::Utf8ToUtf16Strict(bytes, &ignored)) {
    decoded.utf8 = bytes;
    decoded.encoding = Encoding::kUtf8;
  } else {
    decoded.utf8 = base::Utf16ToUtf8(base::AnsiToUtf16(bytes));
  }
  return decoded;
}

std::string Encode(const std::string& utf8, Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8:
      return utf8;
    case Encoding::kUtf8WithMark:
      return "\xEF\xBB\xBF" + utf8;
    case Encoding::kAnsi: {
      bool lost = false;
      std::string ansi = base::Utf16ToAnsi(base::Utf8ToUtf16(utf8), &lost);
      // A name the code page cannot hold would come back as '?': keep it in UTF-16.
      if (!lost) return ansi;
      // Example: an ANSI file given a value its code page lacks is written back as UTF-16 with its
      // mark, and it stays UTF-16 on later writes because Decode then sees the mark.
      [[fallthrough]];
    }
    case Encoding::kUtf16: {
      std::string bytes = "\xFF\xFE";
      for (char16_t unit : base::Utf8ToUtf16(utf8)) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
      }
      return bytes;
    }
  }
  return utf8;
}

DecodedText ReadProfileText(const std::u16string& path) {
  std::string bytes;
  // A missing or unreadable file reads as an empty one.
  if (!base::ReadWholeFile(path, &bytes, uint64_t(1) << 24)) bytes.clear();
  return Decode(bytes);
}

}  // namespace

std::u16string ReadProfileFileString(const std::u16string& path, const std::u16string& section,
                                     const std::u16string& key, const std::u16string& defaultValue,
                                     size_t bufferChars) {
  if (bufferChars == 0) return std::u16string();
  std::string value;
  std::u16string result = FindProfileValue(ReadProfileText(path).utf8, base::Utf16ToUtf8(section),
                                           base::Utf16ToUtf8(key), value)
                              ? base::Utf8ToUtf16(value)
                              : defaultValue;
  // A buffer of N characters keeps N - 1 UTF-16 units, and a default value is cut the same way.
  // With 8, a value of ten units comes back as its first seven.
  if (result.size() > bufferChars - 1) result.resize(bufferChars - 1);
  return result;
}

bool WriteProfileFileString(const std::u16string& path, const std::u16string& section,
                            const std::u16string& key, const std::u16string& value) {
  DecodedText text = ReadProfileText(path);
  std::string changed = SetProfileValue(text.utf8, base::Utf16ToUtf8(section),
                                        base::Utf16ToUtf8(key), base::Utf16ToUtf8(value));
  // Because text.encoding is kept, a UTF-8 file with a mark keeps its mark. A missing file reads
  // as empty ANSI, so it is created as ANSI, or as UTF-16 when the value needs it.
  return base::WriteFileAtomically(path, Encode(changed, text.encoding));
}

}  // namespace gallery
