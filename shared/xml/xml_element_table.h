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
  uint32_t tag_lengths;  // low 22 bits: start tag, high 10 bits: end tag
  uint32_t flags;        // low 16 bits: level, then the flag bits above
  int32_t parent;
  int32_t first_child;
  int32_t next;
  int32_t prev;  // for the first child: the last child of the same parent

  int32_t StartTagLength() const { return int32_t(tag_lengths & kMaxStartTagLength); }
  int32_t EndTagLength() const { return int32_t(tag_lengths >> 22); }
  void SetTagLengths(int32_t start_tag, int32_t end_tag) {
    tag_lengths = uint32_t(start_tag) | (uint32_t(end_tag) << 22);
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
  bool EnsureRoom(int32_t index) { return index < capacity_ || Grow(index); }
  int32_t capacity() const { return capacity_; }

  ElementEntry& operator[](int32_t index) {
    return blocks_[index >> kBlockBits][index & (kBlockSize - 1)];
  }
  const ElementEntry& operator[](int32_t index) const {
    return blocks_[index >> kBlockBits][index & (kBlockSize - 1)];
  }

 private:
  bool Grow(int32_t index);
  bool Resize(int64_t capacity);
  void Release();

  std::vector<ElementEntry*> blocks_;
  int32_t capacity_ = 0;
};
