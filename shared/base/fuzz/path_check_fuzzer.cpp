// Outside text as a name, as a path under a root and as a relative path to join: no crash,
// and whatever is joined stays inside the root and adds only safe names to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/base/path_check.h"
#include "shared/base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text = base::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::u16string root = u"C:\\Lib\\图库";
  base::IsSafeName(text);
  base::IsInsideRoot(root, text);
  base::IsInsideRoot(text, root);
  std::u16string joined;
  if (!base::JoinInsideRoot(root, text, &joined)) return 0;
  if (!base::IsInsideRoot(root, joined)) abort();
  // Every part added below the root is one safe name.
  for (size_t at = root.size(); at < joined.size();) {
    if (joined[at] != u'\\') abort();
    size_t end = joined.find(u'\\', at + 1);
    if (end == std::u16string::npos) end = joined.size();
    if (!base::IsSafeName(std::u16string_view(joined).substr(at + 1, end - at - 1))) abort();
    at = end;
  }
  return 0;
}
