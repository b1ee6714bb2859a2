// Arbitrary bytes as a downloaded installer: the check reads every byte through the reader,
// never beyond the head it keeps, and gives a verdict.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "update/core/installer_check.h"
#include "update/core/pe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);
  update::CheckPeImage(file.substr(0, update::kPeHeadBytes), size);
  // Reads in pieces whose size the data's first byte chooses, so every head length is met.
  size_t piece = size ? size_t(data[0]) + 1 : 1;
  size_t at = 0;
  auto read = [&](void* buffer, int64_t capacity) -> int64_t {
    size_t count = std::min({size_t(capacity), piece, size - at});
    std::memcpy(buffer, data + at, count);
    at += count;
    return int64_t(count);
  };
  if (update::CheckInstaller(read, size, u"") == update::InstallerVerdict::kUnreadable) {
    __builtin_trap();  // every byte was there
  }
  return 0;
}
