// ExtractZip over arbitrary bytes: written to a scratch archive, extracted into a scratch
// folder that is emptied after each run. Nothing may crash, hang or land outside the folder.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "gallery/net/zip_package.h"
#include "shared/base/file.h"
#include "shared/base/text.h"

namespace {

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/dx_zip_fuzz_XXXXXX";
    return std::string(mkdtemp(pattern) ? pattern : "/tmp");
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int quiet = [] { return std::freopen("/dev/null", "w", stdout) ? 0 : 1; }();
  (void)quiet;
  const std::string& scratch = ScratchFolder();
  std::u16string archive = base::Utf8ToUtf16(scratch + "/in.zip");
  std::u16string target = base::Utf8ToUtf16(scratch + "/out");
  base::WriteFileAtomically(archive, std::string_view(reinterpret_cast<const char*>(data), size));
  gallery::ExtractZip(archive, target, nullptr);
  // Only the archive and the target may exist in the scratch folder.
  for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
    std::string name = entry.path().filename().string();
    if (name != "in.zip" && name != "out") __builtin_trap();
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch + "/out", ignored);
  return 0;
}
