// A package file in the shared data folder: listed for the index, read for block downloads.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/base/file.h"
#include "shared/base/text.h"
#include "tools/gallery_service/package_zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace galleryservice;
  // One file name per process, built from its id, so runs in separate processes never share an
  // input file; each call rewrites it.
  static const std::u16string path =
      base::Utf8ToUtf16("/tmp/package_zip_fuzzer_" + std::to_string(getpid()) + ".zip");
  if (!base::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data), size))) {
    return 0;
  }
  std::vector<ZipEntryInfo> entries;
  // Every entry the listing accepted is read back by name with a 1 MiB limit (1 << 20); the bytes
  // are discarded.
  if (ListZipArchive(path, &entries)) {
    for (const ZipEntryInfo& entry : entries) {
      std::string bytes;
      ReadZipEntry(path, entry.name, 1 << 20, &bytes);
    }
  }
  // Runs even when listing failed, so no input file is left behind.
  base::RemoveFile(path);
  return 0;
}
