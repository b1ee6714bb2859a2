// URLs from the catalogue and search results: escaping, cracking and the libcurl post URL.
#include <cstdint>
#include <string>

#include "gallery/net/http_wire.h"
#include "shared/base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Arbitrary bytes become a UTF-16 URL; invalid sequences are converted rather than rejected.
  std::u16string url = base::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  std::u16string escaped = gallery::EscapeUrl(url);
  // A URL that escaping changed must come out shorter than kUrlCapacity. An unchanged one may be
  // longer.
  if (escaped != url && escaped.size() >= gallery::kUrlCapacity) __builtin_trap();
  for (bool decode : {false, true}) {
    gallery::UrlParts parts;
    if (gallery::CrackUrl(url, decode, &parts)) {
      // A successful crack must give a host, a nonzero port and a non-empty path of at most 1024
      // units.
      if (parts.host.empty() || parts.port == 0 || parts.path.empty() || parts.path.size() > 1024) {
        __builtin_trap();
      }
      gallery::CurlPostUrl(parts);
    }
  }
  // These calls only have to finish without crashing; their results are unused.
  gallery::MultipartHead(url, gallery::UploadFileName(url));
  gallery::ReplyText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
