#pragma once
// SHA-256 (FIPS 180-4), for checking a downloaded installer against the digest the update
// description carries.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace update {

using Sha256Digest = std::array<uint8_t, 32>;

class CSha256 {
 public:
  CSha256();
  void Add(const void* data, size_t size);
  // The digest of everything added; the object must not be used afterwards.
  Sha256Digest Finish();

 private:
  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> m_state;
  std::array<uint8_t, 64> m_pending{};
  size_t m_pendingSize = 0;
  uint64_t m_totalSize = 0;
};

// 64 hexadecimal digits in either case, blanks around them allowed; false for anything else.
bool ParseSha256(std::u16string_view text, Sha256Digest* digest);

}  // namespace update
