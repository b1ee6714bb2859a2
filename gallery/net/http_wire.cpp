/*
 * Builds and parses what the HTTP transports exchange. EscapeUrl and CrackUrl turn a caller's URL
 * into escaped text, or into host, port, path and query. The text helpers pass request bodies
 * through the ANSI code page to UTF-8 and turn reply bytes back into wide text. MultipartHead and
 * MultipartTail frame an uploaded file. Every function is free and keeps no state; the anonymous
 * helpers serve only EscapeUrl and CrackUrl, and both of those work on UTF-8 bytes, so one
 * non-ASCII character maps to several escapes.
 */
#include "gallery/net/http_wire.h"

#include "shared/base/text.h"

namespace gallery {

namespace {

// Letters, digits and the listed punctuation pass through EscapeUrl unchanged; every other byte is
// escaped, including space, '?', '&', '=', '%' and each UTF-8 byte of 0x80 or above.
bool IsUrlSafeByte(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case '!': case '\'': case '(': case ')': case '*': case '-': case '.': case '/': case ':':
    case '_': case '~':
      return true;
    default:
      return false;
  }
}

// Gives the value of one hex digit in either case, or -1, which makes PercentDecode copy the '%'
// as it is.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "%e4%b8%ad" becomes "中"; an escape that is not two hex digits stays as it is.
std::u16string PercentDecode(std::u16string_view text) {
  std::string bytes = base::Utf16ToUtf8(text);
  std::string decoded;
  decoded.reserve(bytes.size());
  // Escapes are decoded into raw bytes and the whole buffer is converted from UTF-8 only at the
  // end, so a character spread over several escapes comes back whole.
  for (size_t i = 0; i < bytes.size(); ++i) {
    int high = -1, low = -1;
    if (bytes[i] == '%' && i + 2 < bytes.size()) {
      high = HexValue(static_cast<unsigned char>(bytes[i + 1]));
      low = HexValue(static_cast<unsigned char>(bytes[i + 2]));
    }
    if (high >= 0 && low >= 0) {
      // Example: "%20" gives high 2 and low 0, so byte 32 (a space); i then skips the two digits.
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += bytes[i];
    }
  }
  return base::Utf8ToUtf16(decoded);
}

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && base::EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::u16string EscapeUrl(std::u16string_view url) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::u16string escaped;
  // Each UTF-8 byte is judged alone: "中 a" becomes "%e4%b8%ad%20a".
  for (unsigned char c : base::Utf16ToUtf8(url)) {
    if (IsUrlSafeByte(c)) {
      escaped += char16_t(c);
    } else {
      escaped += u'%';
      escaped += char16_t(kHex[c >> 4]);
      escaped += char16_t(kHex[c & 15]);
    }
  }
  // The +1 counts a terminating zero, so at most 1023 escaped characters are returned; a longer
  // result falls back to the unescaped input.
  return escaped.size() + 1 <= kUrlCapacity ? escaped : std::u16string(url);
}

bool CrackUrl(std::u16string_view url, bool decode, UrlParts* parts) {
  UrlParts cracked;
  uint16_t defaultPort;
  if (StartsWithIgnoringCase(url, u"http://")) {
    url.remove_prefix(7);
    defaultPort = 80;
  } else if (StartsWithIgnoringCase(url, u"https://")) {
    url.remove_prefix(8);
    cracked.secure = true;
    defaultPort = 443;
  } else {
    return false;
  }
  // The authority runs to the first '/', '?' or '#'; rest keeps that character, so path and extra
  // still begin with it.
  size_t authorityEnd = url.find_first_of(u"/?#");
  std::u16string_view authority = url.substr(0, authorityEnd);
  std::u16string_view rest = authorityEnd == std::u16string_view::npos ? u"" : url.substr(authorityEnd);
  if (size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) {
    authority.remove_prefix(at + 1);  // credentials are not used
  }
  // The last colon splits off the port. For a bracketed IPv6 host only a colon after ']' counts,
  // so "[::1]:8080" gives port 8080 and the host "[::1]" with its brackets kept.
  size_t colon = authority.rfind(u':');
  if (!authority.empty() && authority.front() == u'[') {
    size_t close = authority.find(u']');
    if (close == std::u16string_view::npos) return false;
    colon = authority.find(u':', close);
  }
  cracked.port = defaultPort;
  // A colon with no digits after it, as in "h:", keeps the scheme's default port.
  if (colon != std::u16string_view::npos) {
    std::u16string_view digits = authority.substr(colon + 1);
    authority = authority.substr(0, colon);
    if (!digits.empty()) {
      uint32_t port = 0;
      for (char16_t c : digits) {
        // The bound is checked after each digit, so "99999" fails at its fifth digit; any
        // non-digit fails as well.
        if (c < u'0' || c > u'9' || (port = port * 10 + (c - u'0')) > 65535) return false;
      }
      if (port == 0) return false;
      cracked.port = static_cast<uint16_t>(port);
    }
  }
  if (authority.empty() || authority.size() > kUrlCapacity) return false;
  cracked.host = authority;
  size_t query = rest.find_first_of(u"?#");
  std::u16string_view path = rest.substr(0, query);
  std::u16string_view extra = query == std::u16string_view::npos ? u"" : rest.substr(query);
  cracked.path = decode ? PercentDecode(path) : std::u16string(path);
  cracked.extra = decode ? PercentDecode(extra) : std::u16string(extra);
  if (cracked.path.empty()) cracked.path = u"/";
  if (cracked.path.size() > kUrlCapacity || cracked.extra.size() > kUrlCapacity) return false;
  *parts = std::move(cracked);
  return true;
}

std::string CurlPostUrl(const UrlParts& parts) {
  std::u16string url = parts.port == 443 ? u"https://" : u"http://";
  url += parts.host + parts.path + parts.extra;
  return base::Utf16ToAnsi(url);
}

std::string WireText(std::u16string_view text) {
  // The detour through the ANSI code page turns the characters it lacks into '?' before encoding
  // as UTF-8.
  return base::Utf16ToUtf8(base::AnsiToUtf16(base::Utf16ToAnsi(text)));
}

std::u16string ReplyText(std::string_view bytes) {
  // Without a NUL, find returns npos and substr keeps every byte.
  return base::Utf8ToUtf16(bytes.substr(0, bytes.find('\0')));
}

std::u16string UploadFileName(std::u16string_view filePath) {
  // Only a backslash separates; "C:/a/b.zip" has none and yields an empty name.
  size_t slash = filePath.rfind(u'\\');
  return slash == std::u16string_view::npos ? std::u16string() : std::u16string(filePath.substr(slash + 1));
}

std::string MultipartHead(std::u16string_view parentFolder, std::u16string_view fileName) {
  const std::u16string boundary = base::Utf8ToUtf16(kMultipartBoundary);
  std::u16string head = u"--" + boundary + u"\r\n";
  std::u16string name(fileName);
  std::u16string_view marker = kFilePartOnlyMarker;
  if (parentFolder.find(marker) != std::u16string_view::npos) {
    // The marker stands at the start; what follows it is the name to send.
    name = parentFolder.size() > marker.size() ? parentFolder.substr(marker.size()) : u"";
  } else {
    head += u"Content-Disposition: form-data; name=\"parent_dir\"\r\n\r\n";
    head += std::u16string(parentFolder) + u"\r\n--" + boundary + u"\r\n";
  }
  head += u"Content-Disposition: form-data; name=\"file\";filename=\"" + name + u"\"\r\n";
  head += u"Content-Type: application/octet-stream\r\n\r\n";
  return WireText(head);
}

std::string MultipartTail() { return std::string("\r\n--") + kMultipartBoundary + "--\r\n"; }

int64_t UploadProgressValue(uint64_t sent, uint64_t fileSize) {
  // An empty file is sent completely at once.
  int64_t percent = fileSize == 0 ? 100 : static_cast<int64_t>(sent * 100 / fileSize);
  // Fifteen is taken off the percentage, so a finished or empty file reports 85 and half of a file
  // reports 35.
  return percent - 15;
}

}  // namespace gallery
