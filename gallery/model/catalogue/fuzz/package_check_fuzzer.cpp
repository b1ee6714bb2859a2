// A library package over arbitrary bytes, as the worker takes it: extracted into a scratch
// folder, then checked against its own directory. Nothing may crash, hang or read out of
// bounds, and an archive that cannot be read is never taken as whole.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "gallery/model/catalogue/package_check.h"
#include "gallery/net/zip_package.h"
#include "shared/base/file.h"
#include "shared/base/text.h"

namespace {

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/dx_package_fuzz_XXXXXX";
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
  bool extracted = gallery::ExtractZip(archive, target, nullptr);
  bool whole = gallery::IsLibraryExtractedWhole(archive, target, u"lib");
  if (whole && !extracted) __builtin_trap();
  std::error_code ignored;
  std::filesystem::remove_all(scratch + "/out", ignored);
  return 0;
}
