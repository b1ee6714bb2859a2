// The catalogue markup as the service or the catalogue file gives it: any text must give a
// list of entries whose names are library folder names, without crashing or hanging.
#include <cstdint>
#include <string>

#include "gallery/model/catalogue/catalogue.h"
#include "shared/base/text.h"
#include "shared/xml/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CXmlDocument document;
  document.SetText(base::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
  for (const gallery::CatalogueEntry& entry : gallery::CatalogueEntriesOf(document)) {
    if (!gallery::IsLibraryName(entry.name)) __builtin_trap();
  }
  return 0;
}
