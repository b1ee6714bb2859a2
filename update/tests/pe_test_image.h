#pragma once
// A small PE image built in memory for the tests: headers, a section table and the sections'
// bytes, with the fields the checks look at reachable by offset.
#include <cstdint>
#include <cstring>
#include <string>

namespace update::testing {

struct CPeTestImage {
  static constexpr size_t kPeOffset = 0x80;
  static constexpr size_t kCoff = kPeOffset + 4;
  static constexpr size_t kOptional = kCoff + 20;
  static constexpr size_t kOptionalSize = 240;  // PE32+ with 16 data directories
  static constexpr size_t kSections = kOptional + kOptionalSize;
  static constexpr size_t kHeadersSize = 0x400;
  static constexpr size_t kSectionSize = 0x200;

  // Two sections of 0x200 bytes behind 0x400 bytes of headers: 0x800 bytes in all.
  static std::string Build() {
    std::string image(kHeadersSize + 2 * kSectionSize, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, kPeOffset);
    std::memcpy(image.data() + kPeOffset, "PE\0\0", 4);
    Put16(image, kCoff, 0x8664);  // x64
    Put16(image, kCoff + 2, 2);   // sections
    Put16(image, kCoff + 16, kOptionalSize);
    Put16(image, kCoff + 18, 0x0022);      // executable, large address aware
    Put16(image, kOptional, 0x20B);        // PE32+
    Put32(image, kOptional + 16, 0x1000);  // entry point
    Put32(image, kOptional + 36, 0x200);   // file alignment
    Put32(image, kOptional + 60, kHeadersSize);
    Put16(image, kOptional + 68, 2);    // GUI subsystem
    Put32(image, kOptional + 108, 16);  // data directories
    for (int i = 0; i < 2; ++i) {
      size_t entry = kSections + 40 * size_t(i);
      std::memcpy(image.data() + entry, i == 0 ? ".text" : ".rsrc", 5);
      Put32(image, entry + 8, kSectionSize);  // virtual size
      Put32(image, entry + 12, 0x1000 * uint32_t(i + 1));
      Put32(image, entry + 16, kSectionSize);  // raw size
      Put32(image, entry + 20, uint32_t(kHeadersSize + kSectionSize * size_t(i)));
    }
    for (size_t i = kHeadersSize; i < image.size(); ++i) image[i] = char(i * 7);
    return image;
  }

  // The image as a Nullsoft setup: a first header behind the sections, then `payload` bytes;
  // the header announces `declared` bytes (its own 28 included), the real count when 0.
  static std::string WithSetupPayload(size_t payload, uint32_t declared = 0) {
    std::string file = Build();
    const size_t header = file.size();  // the sections end on a 512-byte boundary
    file.resize(header + 28 + payload, '\0');
    Put32(file, header, 0);  // flags
    Put32(file, header + 4, 0xDEADBEEF);
    std::memcpy(file.data() + header + 8, "NullsoftInst", 12);
    Put32(file, header + 20, 64);  // the header block's own length
    Put32(file, header + 24, declared ? declared : uint32_t(28 + payload));
    for (size_t i = header + 28; i < file.size(); ++i) file[i] = char(i * 13);
    return file;
  }

  static void Put16(std::string& image, size_t offset, uint32_t value) {
    image[offset] = char(value);
    image[offset + 1] = char(value >> 8);
  }
  static void Put32(std::string& image, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) image[offset + size_t(i)] = char(value >> (8 * i));
  }
};

}  // namespace update::testing
