// Arbitrary bytes as the text of an update description: reading must never
// crash or loop, whatever the element structure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/xml/xml_document.h"
#include "update/core/update_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  CXmlDocument document;
  document.SetText(text);
  update::UpdateValues values;
  update::ApplyUpdateDescription(document, &values);
  return 0;
}
