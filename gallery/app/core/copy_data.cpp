#include "gallery/app/core/copy_data.h"

#include <cstring>

namespace gallery {

std::u16string ReadCopyDataText(const void* data, size_t size) {
  if (data == nullptr) return std::u16string();
  // The sender's bytes may sit at any alignment: copy, never read them in place as units.
  std::u16string text(size / sizeof(char16_t), u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
  size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

}  // namespace gallery
