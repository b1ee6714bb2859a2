// The stored search index, which any instance sharing the data folder may have written.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/gallery_service/search_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace galleryservice;
  SearchIndex index;
  if (!ParseSearchIndex(std::string_view(reinterpret_cast<const char*>(data), size), &index)) return 0;
  MatchBlocks(index, u"a", {u"b"}, 100);
  // What was accepted is written back the same way.
  SearchIndex again;
  if (!ParseSearchIndex(FormatSearchIndex(index), &again) ||
      FormatSearchIndex(again) != FormatSearchIndex(index)) {
    __builtin_trap();
  }
  return 0;
}
