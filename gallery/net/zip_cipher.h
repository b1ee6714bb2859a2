// The traditional zip encryption ("ZipCrypto") for writing: minizip's own copy keeps its key
// table in unsigned long, which reads zlib's 32-bit CRC table wrongly where long has 64 bits,
// so entries are encrypted here and handed to minizip raw.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gallery {

class CZipCipher {
 public:
  static constexpr size_t kHeaderSize = 12;

  explicit CZipCipher(std::string_view password);

  // The encryption header that starts the entry's data: random bytes, the last one the high
  // byte of the entry's CRC, which readers check the password against.
  std::array<unsigned char, kHeaderSize> MakeHeader(uint32_t crc);
  void Encrypt(unsigned char* data, size_t size);

 private:
  unsigned char Encrypt(unsigned char plain);
  void UpdateKeys(unsigned char plain);

  uint32_t m_keys[3];
};

}  // namespace gallery
