// Turns fuzzer bytes into UTF-16 text: the first byte chooses whether the
// rest is UTF-8 (so that the fuzzer's ASCII mutations make markup) or raw
// UTF-16 units (so that every unit value is reached).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "shared/base/text.h"

inline std::u16string FuzzText(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  if ((data[0] & 1) == 0) {
    return base::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  std::u16string text((size - 1) / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data + 1, text.size() * 2);
  return text;
}
