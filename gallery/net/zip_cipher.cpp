/*
 * Implements the traditional zip stream cipher. Three 32-bit keys start from fixed constants and
 * are stirred by each password byte. Each plain byte is then XORed with a mask taken from the
 * third key, and that plain byte stirs the keys again. So one object must encrypt its header first
 * and then the entry data, in order.
 */
#include "gallery/net/zip_cipher.h"

#include <zlib.h>

#include <random>

namespace gallery {

namespace {

// One step of the reflected CRC-32 that zlib's table serves, applied to a single byte; the table
// pointer is fetched once.
uint32_t Crc32Byte(uint32_t crc, unsigned char byte) {
  static const z_crc_t* table = get_crc_table();
  return table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace

CZipCipher::CZipCipher(std::string_view password) : m_keys{0x12345678, 0x23456789, 0x34567890} {
  for (char c : password) UpdateKeys(static_cast<unsigned char>(c));
}

void CZipCipher::UpdateKeys(unsigned char plain) {
  m_keys[0] = Crc32Byte(m_keys[0], plain);
  m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813 + 1;
  m_keys[2] = Crc32Byte(m_keys[2], static_cast<unsigned char>(m_keys[1] >> 24));
}

unsigned char CZipCipher::Encrypt(unsigned char plain) {
  uint32_t temp = (m_keys[2] & 0xFFFF) | 2;
  auto mask = static_cast<unsigned char>((temp * (temp ^ 1)) >> 8);
  UpdateKeys(plain);
  return plain ^ mask;
}

void CZipCipher::Encrypt(unsigned char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = Encrypt(data[i]);
}

std::array<unsigned char, CZipCipher::kHeaderSize> CZipCipher::MakeHeader(uint32_t crc) {
  // Seeded once per thread from random_device; each header draws its 11 leading bytes from this
  // generator.
  static thread_local std::minstd_rand random{std::random_device{}()};
  std::array<unsigned char, kHeaderSize> header;
  for (size_t i = 0; i + 1 < kHeaderSize; ++i) header[i] = static_cast<unsigned char>(random());
  header[kHeaderSize - 1] = static_cast<unsigned char>(crc >> 24);
  Encrypt(header.data(), header.size());
  return header;
}

}  // namespace gallery
