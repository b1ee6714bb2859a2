// The mark of a complete staging pair ("ntfsqs_s.ok"). A save writes it last, after both
// staging copies were written and flushed, with their sizes and content hashes; promotion
// copies a pair only when the copies it reads match the mark, so a pair cut short by a crash,
// or one copy left from an older save beside a newer one, is never promoted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace drawfind {

struct CContentStamp {
  uint64_t size = 0;
  uint64_t hash = 0;
  bool operator==(const CContentStamp&) const = default;
};

// A hash of a byte stream, the same however the stream is cut into pieces. Not a cryptographic
// hash: it tells damaged or mismatched copies from whole ones.
class CContentHasher {
 public:
  void Add(const void* bytes, size_t count);
  CContentStamp Stamp() const;

 private:
  void Mix(uint64_t word) {
    m_hash = (m_hash ^ word) * 0x9E3779B97F4A7C15ull;
    m_hash ^= m_hash >> 32;
  }

  uint64_t m_hash = 0x6A09E667F3BCC908ull;
  uint64_t m_size = 0;
  uint64_t m_pending = 0;  // bytes of an unfinished 8-byte word, low byte first
  unsigned m_pendingBytes = 0;
};

std::string MakePairMark(const CContentStamp& database, const CContentStamp& ext);
// False when the bytes are not a whole mark.
bool ReadPairMark(std::string_view bytes, CContentStamp* database, CContentStamp* ext);

}  // namespace drawfind
