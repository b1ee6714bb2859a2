// The fuzz input form of an NTFS image: a 32-bit image size, then chunks of (32-bit offset,
// 16-bit length, bytes) laid into an image of zeros. Real images are mostly empty space, so
// the seeds stay small while the fuzzer mutates the bytes the device actually reads.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace drawfind {

constexpr uint32_t kSparseImageLimit = 8u << 20;

inline std::string ExpandSparseImage(const uint8_t* data, size_t size) {
  if (size < 4) return std::string();
  uint32_t imageSize;
  std::memcpy(&imageSize, data, 4);
  imageSize = imageSize > kSparseImageLimit ? kSparseImageLimit : imageSize;
  std::string image(imageSize, '\0');
  size_t at = 4;
  while (size - at >= 6) {
    uint32_t offset;
    uint16_t length;
    std::memcpy(&offset, data + at, 4);
    std::memcpy(&length, data + at + 4, 2);
    at += 6;
    size_t bytes = length < size - at ? length : size - at;
    if (offset < imageSize) {
      size_t fits = bytes < imageSize - offset ? bytes : imageSize - offset;
      std::memcpy(image.data() + offset, data + at, fits);
    }
    at += bytes;
  }
  return image;
}

}  // namespace drawfind
