// Code pages through iconv where the Windows code page functions are missing. The system
// code page is GBK (936), as on the systems the programs serve.
#include <iconv.h>

#include <cerrno>
#include <string>

#include "shared/base/text.h"

namespace base {

namespace {

// Code page 0 is mapped to this value, so the default conversion uses GBK.
constexpr int kSystemDefault = 936;

// Maps a Windows code page number to an iconv encoding name. Numbers not listed fall back to "CP"
// plus the number; for example, 1252 gives "CP1252". IsCodePageSupported reports false when iconv
// rejects the name.
std::string IconvName(int codePage) {
  switch (codePage) {
    case 0:
      return IconvName(kSystemDefault);
    case 154:
      return "PT154";
    case 708:
      return "ASMO-708";
    case 950:
      return "CP950";
    case 1361:
      return "JOHAB";
    case 10000:
      return "MACINTOSH";
    case 10007:
      return "MAC-CYRILLIC";
    case 10017:
      return "MACUKRAINIAN";
    case 12000:
      return "UTF-32LE";
    case 12001:
      return "UTF-32BE";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 20932:
    case 51932:
      return "EUC-JP";
    case 28591:
    case 28592:
    case 28593:
    case 28594:
    case 28595:
    case 28596:
    case 28597:
    case 28598:
    case 28599:
      // 28591 to 28599 map to parts 1 to 9; for example, 28595 gives ISO-8859-5.
      return "ISO-8859-" + std::to_string(codePage - 28590);
    case 28603:
      return "ISO-8859-13";
    case 28605:
      return "ISO-8859-15";
    case 38598:
      return "ISO-8859-8";
    case 50220:
    case 50221:
    case 50222:
      return "ISO-2022-JP";
    case 50225:
      return "ISO-2022-KR";
    case 50227:
      return "ISO-2022-CN";
    case 51936:
      return "EUC-CN";
    case 51949:
      return "EUC-KR";
    case 52936:
      return "HZ";
    case 54936:
      return "GB18030";
    case 65000:
      return "UTF-7";
    case 65001:
      return "UTF-8";
    default:
      return "CP" + std::to_string(codePage);
  }
}

// One iconv descriptor for the length of a conversion.
class CIconv {
 public:
  CIconv(const std::string& to, const std::string& from)
      : m_handle(iconv_open(to.c_str(), from.c_str())) {}
  ~CIconv() {
    if (valid()) iconv_close(m_handle);
  }
  CIconv(const CIconv&) = delete;
  CIconv& operator=(const CIconv&) = delete;
  // iconv_open signals failure with (iconv_t)-1, so only that value marks a descriptor that must
  // be neither used nor closed.
  bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return m_handle; }

 private:
  iconv_t m_handle;
};

// Runs the conversion, calling `on_bad_input(input, input_left)` where iconv
// stops at input it cannot convert; that callback appends a stand-in and
// returns how many input bytes to skip (0 ends the conversion).
template <typename OnBadInput>
std::string RunIconv(iconv_t handle, std::string_view input, OnBadInput on_bad_input) {
  std::string out;
  char buffer[16384];
  char* in = const_cast<char*>(input.data());
  size_t in_left = input.size();
  for (;;) {
    char* cursor = buffer;
    size_t out_left = sizeof(buffer);
    // Each pass converts into the fixed buffer and appends what it produced. Once the input is
    // used up, a call with null input flushes any pending shift state, and the loop ends when that
    // call adds nothing.
    size_t result = in_left ? iconv(handle, &in, &in_left, &cursor, &out_left)
                            : iconv(handle, nullptr, nullptr, &cursor, &out_left);
    // errno is saved at once because the append below may change it.
    int error = errno;
    out.append(buffer, size_t(cursor - buffer));
    if (result != size_t(-1)) {
      if (in_left == 0 && cursor == buffer) break;
      continue;
    }
    // E2BIG only means the buffer filled, so the loop goes round again with the rest of the input.
    if (error == E2BIG) continue;
    // Invalid or incomplete input goes to the callback. A skip of zero, or one larger than what
    // remains, stops the conversion and keeps the output produced so far.
    size_t skip = on_bad_input(out, in_left);
    if (skip == 0 || skip > in_left) break;
    in += skip;
    in_left -= skip;
  }
  return out;
}

}  // namespace

bool IsCodePageSupported(int codePage) {
  CIconv probe("UTF-16LE", IconvName(codePage));
  return probe.valid();
}

std::u16string DecodeCodePage(int codePage, std::string_view bytes) {
  CIconv converter("UTF-16LE", IconvName(codePage));
  if (!converter.valid()) return {};
  // Each undecodable byte becomes a '?' in UTF-16LE and is skipped. When only one byte remains,
  // the '?' is still written and decoding stops.
  std::string utf16 = RunIconv(converter.get(), bytes, [](std::string& out, size_t in_left) {
    out.append("?\0", 2);
    return in_left > 1 ? size_t(1) : size_t(0);
  });
  // Assembles each unit from a little-endian byte pair, so the result does not depend on the
  // host's byte order.
  std::u16string text(utf16.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = char16_t(uint8_t(utf16[2 * i]) | (uint8_t(utf16[2 * i + 1]) << 8));
  }
  return text;
}

std::string EncodeCodePage(int codePage, std::u16string_view text, bool* lost) {
  CIconv converter(IconvName(codePage), "UTF-16LE");
  if (!converter.valid()) return {};
  std::string_view input(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return RunIconv(converter.get(), input, [&](std::string& out, size_t in_left) -> size_t {
    if (lost) *lost = true;
    out += '?';
    // With fewer than two bytes left there is no whole unit to skip, so the conversion ends after
    // the '?'.
    if (in_left < 2) return 0;
    const char* at = input.data() + (input.size() - in_left);
    auto unitAt = [&](size_t k) { return char16_t(uint8_t(at[k]) | (uint8_t(at[k + 1]) << 8)); };
    // A pair stands for one character; a lone surrogate takes only its own unit with it.
    bool pair = in_left >= 4 && unitAt(0) >= 0xD800 && unitAt(0) < 0xDC00 &&
                unitAt(2) >= 0xDC00 && unitAt(2) <= 0xDFFF;
    // For example, an unencodable surrogate pair skips 4 bytes and yields a single '?'.
    return pair ? 4 : 2;
  });
}

}  // namespace base
