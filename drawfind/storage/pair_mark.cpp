/*
 * Builds and reads the 40-byte mark of a staging pair and computes the content stamps it holds.
 * CContentHasher gathers bytes into little-endian 64-bit words across calls and mixes in each
 * whole word. Stamp returns the size and the hash. MakePairMark writes the magic, the database
 * stamp and then the ext stamp, and ReadPairMark reads them back in the same order.
 */
#include "drawfind/storage/pair_mark.h"

#include <cstring>

namespace drawfind {

namespace {

constexpr char kMarkMagic[8] = {'D', 'F', 'P', 'A', 'I', 'R', '0', '1'};
// Eight magic bytes plus four 64-bit fields: 8 + 32 = 40 bytes, the size the store test reads
// back.
constexpr size_t kMarkSize = sizeof kMarkMagic + 4 * 8;

// Least significant byte first regardless of the host, so a mark has the same bytes on every
// build.
void Put64(std::string* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

uint64_t Get64(std::string_view bytes, size_t at) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= uint64_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
  return value;
}

}  // namespace

// Example: pieces of 3 and then 6 bytes leave 3 bytes pending after the first call. The second
// call completes that word with 5 bytes and keeps 1, just as one 9-byte call would.
void CContentHasher::Add(const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  m_size += count;
  // Finish a word begun by the previous piece, then whole words, then keep the rest.
  while (count > 0 && m_pendingBytes > 0) {
    m_pending |= uint64_t{*p++} << (8 * m_pendingBytes);
    --count;
    if (++m_pendingBytes == 8) {
      Mix(m_pending);
      m_pending = 0;
      m_pendingBytes = 0;
    }
  }
  for (; count >= 8; count -= 8, p += 8) {
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word |= uint64_t{p[i]} << (8 * i);
    Mix(word);
  }
  for (; count > 0; --count) m_pending |= uint64_t{*p++} << (8 * m_pendingBytes++);
}

CContentStamp CContentHasher::Stamp() const {
  // Works on a copy, so more bytes can still be added after a stamp. The last mix folds in the
  // unfinished word, its byte count and the total size.
  CContentHasher last = *this;
  last.Mix(m_pending ^ (uint64_t{m_pendingBytes} << 59) ^ m_size);
  return {m_size, last.m_hash};
}

std::string MakePairMark(const CContentStamp& database, const CContentStamp& ext) {
  std::string mark(kMarkMagic, sizeof kMarkMagic);
  Put64(&mark, database.size);
  Put64(&mark, database.hash);
  Put64(&mark, ext.size);
  Put64(&mark, ext.hash);
  return mark;
}

bool ReadPairMark(std::string_view bytes, CContentStamp* database, CContentStamp* ext) {
  if (bytes.size() != kMarkSize || std::memcmp(bytes.data(), kMarkMagic, sizeof kMarkMagic) != 0) {
    return false;
  }
  *database = {Get64(bytes, 8), Get64(bytes, 16)};
  *ext = {Get64(bytes, 24), Get64(bytes, 32)};
  return true;
}

}  // namespace drawfind
