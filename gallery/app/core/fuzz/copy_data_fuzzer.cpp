// Arbitrary copy-data payloads: the text never reaches past the record's size and holds
// no zero unit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gallery/app/core/copy_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text = gallery::ReadCopyDataText(data, size);
  if (text.size() * 2 > size || text.find(u'\0') != std::u16string::npos) __builtin_trap();
  return 0;
}
