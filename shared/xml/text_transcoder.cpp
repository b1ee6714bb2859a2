/*
 * Converts text between two encodings chosen by name at construction, always through UTF-16 as the
 * middle form. The constructor resolves each name to a code page and falls back to the system code
 * page when the name is unknown or when its code page is neither converted here nor reported as
 * supported by base. Convert first decodes the source into UTF-16, viewing aligned UTF-16LE input
 * in place, then encodes that text into the target and copies at most the given capacity. Other
 * code pages go through base::DecodeCodePage and base::EncodeCodePage. Lost reflects only the last
 * Convert call.
 */
#include "shared/xml/text_transcoder.h"

#include <bit>
#include <cstring>
#include <string>

#include "shared/base/text.h"
#include "shared/xml/code_pages.h"

namespace {

// UTF-32 units are copied with memcpy as native integers, and UTF-16LE is copied raw into and out
// of char16_t buffers, so both rely on the machine being little-endian.
static_assert(std::endian::native == std::endian::little, "UTF-16 text is kept little-endian");

// These four code pages are converted in this file, so the base support check is skipped for them.
bool HandledHere(int codePage) {
  return codePage == kUtf16LeCodePage || codePage == kUtf16BeCodePage ||
         codePage == kUtf8CodePage || codePage == kUtf32CodePage;
}

// Both an unknown name and a code page that base cannot convert end up as kSystemCodePage.
int Resolve(std::u16string_view name) {
  int codePage = CodePageOfName(name);
  if (codePage == kUnknownCodePage) return kSystemCodePage;
  if (!HandledHere(codePage) && !base::IsCodePageSupported(codePage)) {
    return kSystemCodePage;
  }
  return codePage;
}

// Code pages whose converter cannot report characters it failed to map.
bool LossUndetectable(int codePage) {
  // For these code pages Convert passes no loss flag, so Lost stays false after converting into
  // them.
  return (codePage >= 50220 && codePage <= 50222) || codePage == 50225 || codePage == 50227 ||
         codePage == 50229 || codePage == 52936 || codePage == 54936 ||
         (codePage >= 57002 && codePage <= 57011) || codePage == 65000 || codePage == 65001;
}

// Reads `units` 4-byte values with memcpy, so the input need not be aligned. For example, 0x1F600
// minus 0x10000 is 0xF600, which becomes the pair D83D DE00. Values above 0x10FFFF become "?", and
// surrogate values below 0x10000 are copied through unchanged.
std::u16string Utf32ToUtf16(const uint8_t* bytes, size_t units) {
  std::u16string out;
  out.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    uint32_t code;
    std::memcpy(&code, bytes + i * 4, 4);
    if (code >= 0x10000 && code <= 0x10FFFF) {
      code -= 0x10000;
      out += char16_t(0xD800 + (code >> 10));
      out += char16_t(0xDC00 + (code & 0x3FF));
    } else if (code > 0x10FFFF) {
      out += u'?';
    } else {
      out += char16_t(code);
    }
  }
  return out;
}

// A high surrogate pairs only with a low one; any other surrogate is "?".
std::string Utf16ToUtf32(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 4);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDFFF) {
      bool paired =
          code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      if (paired) {
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units
        // are consumed.
        code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        code = u'?';
      }
    }
    char unit[4];
    std::memcpy(unit, &code, 4);
    out.append(unit, 4);
  }
  return out;
}

// Builds one unit from each byte pair. Bytes 4E 2D give 0x4E2D when big-endian and 0x2D4E when
// little-endian.
std::u16string BytesToUtf16(const uint8_t* bytes, size_t units, bool bigEndian) {
  std::u16string out(units, u'\0');
  for (size_t i = 0; i < units; ++i) {
    uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
    out[i] = bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
  }
  return out;
}

// This is the inverse of BytesToUtf16 and writes two bytes per unit in the chosen order.
std::string Utf16ToBytes(std::u16string_view text, bool bigEndian) {
  std::string out(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    char high = char(text[i] >> 8), low = char(text[i] & 0xFF);
    out[2 * i] = bigEndian ? high : low;
    out[2 * i + 1] = bigEndian ? low : high;
  }
  return out;
}

}  // namespace

TextTranscoder::TextTranscoder(std::u16string_view sourceEncoding,
                               std::u16string_view targetEncoding)
    : m_source(Resolve(sourceEncoding)), m_target(Resolve(targetEncoding)) {}

// `units` in Convert is counted in this size, never in bytes.
int TextTranscoder::UnitSize(int codePage) {
  if (codePage == kUtf16LeCodePage || codePage == kUtf16BeCodePage) return 2;
  return codePage == kUtf32CodePage ? 4 : 1;
}

int64_t TextTranscoder::Convert(const void* source, int64_t sourceUnits, void* target,
                                int64_t targetCapacity) {
  // The flag is cleared on every call, so it reports only this conversion.
  m_lost = false;
  const auto* bytes = static_cast<const uint8_t*>(source);
  // A negative count is treated as zero.
  const size_t units = sourceUnits > 0 ? size_t(sourceUnits) : 0;
  std::u16string decoded;
  std::u16string_view text;
  switch (m_source) {
    case kUtf16LeCodePage:
      // Aligned little-endian input is used in place without copying; unaligned input is rebuilt
      // byte by byte.
      if (reinterpret_cast<uintptr_t>(source) % alignof(char16_t) == 0) {
        text = std::u16string_view(static_cast<const char16_t*>(source), units);
      } else {
        decoded = BytesToUtf16(bytes, units, false);
      }
      break;
    case kUtf16BeCodePage:
      decoded = BytesToUtf16(bytes, units, true);
      break;
    case kUtf8CodePage:
      // Into UTF-32 a broken sequence is "?", as that converter writes it.
      decoded = base::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), units),
                                  m_target == kUtf32CodePage ? u'?' : char16_t(0xFFFD));
      break;
    case kUtf32CodePage:
      decoded = Utf32ToUtf16(bytes, units);
      break;
    default:
      decoded = base::DecodeCodePage(m_source,
                                     std::string_view(reinterpret_cast<const char*>(bytes), units));
  }
  // A null view means the in-place case did not apply, so the decoded copy is used.
  if (text.data() == nullptr) text = decoded;

  int64_t produced;
  std::string encoded;
  // A UTF-16LE target needs no encoding step: the middle form is copied, counted in char16_t
  // units.
  if (m_target == kUtf16LeCodePage) {
    produced = int64_t(text.size());
    if (target) {
      produced = std::min(produced, targetCapacity);
      std::memcpy(target, text.data(), size_t(produced) * 2);
    }
    return produced;
  }
  switch (m_target) {
    case kUtf16BeCodePage:
      encoded = Utf16ToBytes(text, true);
      break;
    case kUtf8CodePage:
      encoded = base::Utf16ToUtf8(text);
      break;
    case kUtf32CodePage:
      encoded = Utf16ToUtf32(text);
      break;
    default:
      encoded =
          base::EncodeCodePage(m_target, text, LossUndetectable(m_target) ? nullptr : &m_lost);
  }
  const int unit = UnitSize(m_target);
  // The size is converted from bytes to target units, for example 12 bytes of UTF-32 give 3 units.
  produced = int64_t(encoded.size()) / unit;
  if (target) {
    // Truncation counts units, not characters.
    produced = std::min(produced, targetCapacity);
    std::memcpy(target, encoded.data(), size_t(produced) * size_t(unit));
  }
  return produced;
}
