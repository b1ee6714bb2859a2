/*
 * Builds the usage report body from a product key, a version number and an adapter address, and
 * splits a server URL into scheme, host and port for the connection. Numbers are formatted with
 * snprintf as narrow ASCII text and then widened one byte per UTF-16 unit. The product table
 * supplies the report code that is appended as clientfrom.
 */
#include "update/core/usage_report.h"

#include <cstdio>

#include "update/core/product_table.h"

namespace update {

namespace {

std::u16string Widen(const char* ascii) {
  std::u16string text;
  // Each byte becomes one UTF-16 unit, which is exact only for ASCII, the only kind of text the
  // snprintf calls here produce.
  for (; *ascii; ++ascii) text += static_cast<char16_t>(static_cast<unsigned char>(*ascii));
  return text;
}

}  // namespace

std::u16string FormatAdapterAddress(const uint8_t (&address)[6]) {
  char text[32];
  // Each byte is written as two uppercase hex digits, for example 0x1A as "1A", giving 17
  // characters in all.
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1],
                address[2], address[3], address[4], address[5]);
  return Widen(text);
}

std::u16string BuildReportBody(std::u16string_view productKey, double versionNumber,
                               std::u16string_view adapterAddress) {
  const ProductRow* row = FindProduct(productKey);
  // "%f" of the largest double needs 317 characters.
  char version[400];
  // "%f" always writes six decimals, so 2.5 becomes "2.500000".
  std::snprintf(version, sizeof version, "%f", versionNumber);
  std::u16string body = productKey == u"DraftixView" ? u"action_info=111:1" : u"action_info=365:1";
  body += u"&mac=";
  body += adapterAddress;
  body += u"&username=&version=";
  body += Widen(version);
  body += u"&clientfrom=";
  // For an unknown product, clientfrom is left empty but still present.
  if (row) body += row->reportCode;
  body += u"&is_vip=0";
  return body;
}

}  // namespace update

namespace update {

bool SplitServerUrl(std::u16string_view url, ServerAddress* address) {
  ServerAddress parsed;
  std::u16string_view rest;
  if (url.starts_with(u"https://")) {
    parsed.secure = true;
    parsed.port = 443;
    rest = url.substr(8);
  } else if (url.starts_with(u"http://")) {
    parsed.port = 80;
    rest = url.substr(7);
  } else {
    return false;
  }
  // Everything from the first '/' on is dropped; when there is no '/', find returns npos and the
  // whole rest is kept.
  rest = rest.substr(0, rest.find(u'/'));
  size_t colon = rest.find(u':');
  parsed.host = std::u16string(rest.substr(0, colon));
  if (parsed.host.empty()) return false;
  if (colon != std::u16string_view::npos) {
    std::u16string_view digits = rest.substr(colon + 1);
    // At most five digits are allowed, so the accumulated value cannot overflow uint32_t before
    // the range check. ":8080" gives 8080, while ":0", ":70000" and ":" are rejected.
    if (digits.empty() || digits.size() > 5) return false;
    uint32_t port = 0;
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9') return false;
      port = port * 10 + (c - u'0');
    }
    if (port == 0 || port > 65535) return false;
    parsed.port = static_cast<uint16_t>(port);
  }
  *address = std::move(parsed);
  return true;
}

}  // namespace update
