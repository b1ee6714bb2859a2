// The gallery web service's search reply, as UTF-8 bytes, read into result rows: every row
// that is listed must stay below the library root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gallery/model/search/block_search.h"
#include "shared/base/path_check.h"
#include "shared/base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::u16string kRoot = u"/nonexistent-fuzz-root\\Blocara";
  gallery::CBlockSearch search(kRoot);
  search.ReadOnlineReply(
      base::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
  for (const gallery::ResultRecord& record : search.Records()) {
    if (!base::IsInsideRoot(kRoot, record.path)) std::abort();
    search.QueueDownload(0);
  }
  search.StartQueuedDownloads();
  return 0;
}
