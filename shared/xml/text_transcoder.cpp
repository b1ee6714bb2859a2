#include "xml/text_transcoder.h"

#include <bit>
#include <cstring>
#include <string>

#include "xml/code_pages.h"
#include "xml/text_transcoder_platform.h"
#include "xml/utf8.h"

using xml_detail::PlatformDecode;
using xml_detail::PlatformEncode;

namespace {

static_assert(std::endian::native == std::endian::little, "UTF-16 text is kept little-endian");

bool HandledHere(int code_page) {
  return code_page == kUtf16LeCodePage || code_page == kUtf16BeCodePage ||
         code_page == kUtf8CodePage || code_page == kUtf32CodePage;
}

int Resolve(std::u16string_view name) {
  int code_page = CodePageOfName(name);
  if (code_page == kUnknownCodePage) return kSystemCodePage;
  if (!HandledHere(code_page) && !xml_detail::PlatformSupportsCodePage(code_page)) {
    return kSystemCodePage;
  }
  return code_page;
}

// Code pages whose converter cannot report characters it failed to map.
bool LossUndetectable(int code_page) {
  return (code_page >= 50220 && code_page <= 50222) || code_page == 50225 || code_page == 50227 ||
         code_page == 50229 || code_page == 52936 || code_page == 54936 ||
         (code_page >= 57002 && code_page <= 57011) || code_page == 65000 || code_page == 65001;
}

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

std::u16string BytesToUtf16(const uint8_t* bytes, size_t units, bool big_endian) {
  std::u16string out(units, u'\0');
  for (size_t i = 0; i < units; ++i) {
    uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
    out[i] = big_endian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
  }
  return out;
}

std::string Utf16ToBytes(std::u16string_view text, bool big_endian) {
  std::string out(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    char high = char(text[i] >> 8), low = char(text[i] & 0xFF);
    out[2 * i] = big_endian ? high : low;
    out[2 * i + 1] = big_endian ? low : high;
  }
  return out;
}

}  // namespace

TextTranscoder::TextTranscoder(std::u16string_view source_encoding,
                               std::u16string_view target_encoding)
    : source_(Resolve(source_encoding)), target_(Resolve(target_encoding)) {}

int TextTranscoder::UnitSize(int code_page) {
  if (code_page == kUtf16LeCodePage || code_page == kUtf16BeCodePage) return 2;
  return code_page == kUtf32CodePage ? 4 : 1;
}

int64_t TextTranscoder::Convert(const void* source, int64_t source_units, void* target,
                                int64_t target_capacity) {
  lost_ = false;
  const auto* bytes = static_cast<const uint8_t*>(source);
  const size_t units = source_units > 0 ? size_t(source_units) : 0;
  std::u16string decoded;
  std::u16string_view text;
  switch (source_) {
    case kUtf16LeCodePage:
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
      decoded =
          xml_detail::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), units),
                                  target_ == kUtf32CodePage ? u'?' : char16_t(0xFFFD));
      break;
    case kUtf32CodePage:
      decoded = Utf32ToUtf16(bytes, units);
      break;
    default:
      decoded =
          PlatformDecode(source_, std::string_view(reinterpret_cast<const char*>(bytes), units));
  }
  if (text.data() == nullptr) text = decoded;

  int64_t produced;
  std::string encoded;
  if (target_ == kUtf16LeCodePage) {
    produced = int64_t(text.size());
    if (target) {
      produced = std::min(produced, target_capacity);
      std::memcpy(target, text.data(), size_t(produced) * 2);
    }
    return produced;
  }
  switch (target_) {
    case kUtf16BeCodePage:
      encoded = Utf16ToBytes(text, true);
      break;
    case kUtf8CodePage:
      encoded = xml_detail::Utf16ToUtf8(text);
      break;
    case kUtf32CodePage:
      encoded = Utf16ToUtf32(text);
      break;
    default:
      encoded = PlatformEncode(target_, text, LossUndetectable(target_) ? nullptr : &lost_);
  }
  const int unit = UnitSize(target_);
  produced = int64_t(encoded.size()) / unit;
  if (target) {
    produced = std::min(produced, target_capacity);
    std::memcpy(target, encoded.data(), size_t(produced) * size_t(unit));
  }
  return produced;
}
