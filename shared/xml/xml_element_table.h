// The table of element entries. Entries are 32 bytes and live in blocks of
// 65,536, so an index splits into block (high 16 bits) and slot (low 16 bits)
// and growing the table never copies more than the last block.
#pragma once

#include <cstdint>
#include <vector>

struct ElementEntry {
  static constexpr uint32_t kLevelMask = 0xFFFF;
  static constexpr uint32_t kFirstChild = 0x80000;
  static constexpr uint32_t kUnended = 0x100000;
  static constexpr uint32_t kHasBadMarkup = 0x200000;
  static constexpr uint32_t kDocIllFormed = 0x800000;  // entry 0 only
  static constexpr uint32_t kMaxStartTagLength = (1u << 22) - 1;
  static constexpr uint32_t kMaxEndTagLength = (1u << 10) - 1;

  int32_t start;
  int32_t length;
  uint32_t tagLengths;  // low 22 bits: start tag, high 10 bits: end tag
  uint32_t flags;       // low 16 bits: level, then the flag bits above
  int32_t parent;
  int32_t firstChild;
  int32_t next;
  int32_t prev;  // for the first child: the last child of the same parent

  int32_t StartTagLength() const { return int32_t(tagLengths & kMaxStartTagLength); }
  int32_t EndTagLength() const { return int32_t(tagLengths >> 22); }
  void SetTagLengths(int32_t startTag, int32_t endTag) {
    tagLengths = uint32_t(startTag) | (uint32_t(endTag) << 22);
  }
  int32_t Level() const { return int32_t(flags & kLevelMask); }
  bool Has(uint32_t flag) const { return (flags & flag) != 0; }
};
static_assert(sizeof(ElementEntry) == 32, "entries are eight 32-bit words");

class CElementTable {
 public:
  static constexpr int32_t kBlockBits = 16;
  static constexpr int32_t kBlockSize = 1 << kBlockBits;

  CElementTable() = default;
  ~CElementTable();
  CElementTable(const CElementTable&) = delete;
  CElementTable& operator=(const CElementTable&) = delete;

  // Drops every entry and makes room for `capacity` entries (at least one).
  void Reset(int32_t capacity);
  // Grows by half the capacity when `index` is not yet room. False when the
  // index space (2^31 entries) or memory is exhausted.
  bool EnsureRoom(int32_t index) { return index < m_capacity || Grow(index); }
  int32_t Capacity() const { return m_capacity; }

  ElementEntry& operator[](int32_t index) {
    return m_blocks[index >> kBlockBits][index & (kBlockSize - 1)];
  }
  const ElementEntry& operator[](int32_t index) const {
    return m_blocks[index >> kBlockBits][index & (kBlockSize - 1)];
  }

 private:
  bool Grow(int32_t index);
  bool Resize(int64_t capacity);
  void Release();

  std::vector<ElementEntry*> m_blocks;
  int32_t m_capacity = 0;
};
