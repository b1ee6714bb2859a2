// Request and answer heads as they arrive from the network, and the names read from them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/gallery_service/http_head.h"
#include "tools/gallery_service/request_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace galleryservice;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t headSize = FindHeadEnd(bytes);
  if (headSize > size) __builtin_trap();
  RequestHead head;
  if (ParseRequestHead(bytes.substr(0, headSize), &head)) {
    int64_t length = 0;
    ReadBodyLength(head.headerLines, &length);
    std::string value;
    FindHeaderValue(head.headerLines, "User-Agent", &value);
    DecodeTargetPath(head.target);
    DecodeQueryValue(head.target, "search_content");
    // Forwarding must not change what the target decodes to.
    if (PercentDecode(EscapeTarget(head.target), false) != PercentDecode(head.target, false)) {
      __builtin_trap();
    }
  }
  std::string firstLine;
  std::vector<std::string> headers;
  if (SplitHead(bytes.substr(0, headSize), &firstLine, &headers)) ParseStatusLine(firstLine);
  return 0;
}
