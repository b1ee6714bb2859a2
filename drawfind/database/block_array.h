// The sorted block structure shared by the name lists and the record map: an array of blocks of
// N slots, each with live slots first..end-1 so that free room can lie at both ends. Insertion
// moves at most half a block; a full block passes one entry to a neighbour with room or splits.
#pragma once

#include <cstdint>
#include <cstring>

#include "drawfind/database/private_heap.h"

namespace drawfind {

template <typename T, uint32_t N>
class CBlockArray {
 public:
  struct Block {
    uint32_t first;
    uint32_t end;
    T slots[N];
    uint32_t Count() const { return end - first; }
    bool HasRoom() const { return end - first < N; }
  };

  CBlockArray(CPrivateHeap* heap, uint32_t initialBlocks, uint32_t growBy)
      : m_heap(heap), m_growBy(growBy) {
    m_blocks = static_cast<Block**>(m_heap->Allocate(initialBlocks * sizeof(Block*)));
    if (m_blocks) m_capacity = initialBlocks;
    InsertBlock(0);
  }
  ~CBlockArray() {
    for (uint32_t i = 0; i < m_blockCount; ++i) m_heap->Free(m_blocks[i]);
    m_heap->Free(m_blocks);
  }
  CBlockArray(const CBlockArray&) = delete;
  CBlockArray& operator=(const CBlockArray&) = delete;

  size_t Count() const { return m_count; }
  uint32_t BlockCount() const { return m_blockCount; }
  Block* BlockAt(uint32_t i) const { return m_blocks[i]; }
  size_t BytesReserved() const {
    return m_capacity * sizeof(Block*) + static_cast<size_t>(m_blockCount) * sizeof(Block);
  }

  // Puts the entry at the end of the last block, starting a new last block when it is full.
  bool Append(const T& value) {
    if (m_blockCount == 0) return false;
    Block* last = m_blocks[m_blockCount - 1];
    if (last->end == N) {
      if (!InsertBlock(m_blockCount)) return false;
      last = m_blocks[m_blockCount - 1];
    }
    last->slots[last->end++] = value;
    ++m_count;
    return true;
  }

  // Locates where `probe` belongs: the first block whose last entry does not sort before it,
  // and inside it the first slot whose entry does not sort before it. Returns false when every
  // entry sorts before the probe. `less(entry, probe)` orders an entry against the probe.
  template <typename Less>
  bool LowerBound(const Less& less, uint32_t* block, uint32_t* slot) const {
    // Only a sole block can be empty, so the blocks' last entries are in order: binary search
    // finds the same first block a walk over the blocks would.
    uint32_t lo = 0, hi = m_blockCount;
    while (lo < hi) {
      uint32_t mid = lo + (hi - lo) / 2;
      Block* k = m_blocks[mid];
      if (k->first == k->end || less(k->slots[k->end - 1]))
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo == m_blockCount) return false;
    Block* k = m_blocks[lo];
    uint32_t first = k->first, last = k->end - 1;
    while (first < last) {
      uint32_t mid = first + (last - first) / 2;
      if (less(k->slots[mid]))
        first = mid + 1;
      else
        last = mid;
    }
    *block = lo;
    *slot = first;
    return true;
  }

  // Inserts the entry in sorted place; `less` as for LowerBound.
  template <typename Less>
  bool InsertSorted(const T& value, const Less& less) {
    uint32_t b, slot;
    if (!LowerBound(less, &b, &slot)) return AppendAfterAll(value);
    return InsertAt(b, slot, value);
  }

  // Inserts before slot `slot` of block `b` (slot in first..end-1), keeping order.
  bool InsertAt(uint32_t b, uint32_t slot, const T& value) {
    Block* k = m_blocks[b];
    if (!k->HasRoom()) {
      bool first = b == 0, last = b + 1 == m_blockCount;
      Block* prev = first ? nullptr : m_blocks[b - 1];
      Block* next = last ? nullptr : m_blocks[b + 1];
      if (prev && prev->HasRoom()) {
        // At the front position the new entry itself belongs at the end of the previous block.
        if (slot == k->first) return PushBack(prev, value);
        PushBack(prev, k->slots[k->first]);
        ++k->first;
        --m_count;
      } else if (next && next->HasRoom()) {
        PushFront(next, k->slots[k->end - 1]);
        --k->end;
        --m_count;
        if (slot > k->end) slot = k->end;
      } else {
        return SplitAndInsert(b, slot, value, !first && !last);
      }
    }
    InsertWithRoom(k, slot, value);
    ++m_count;
    return true;
  }

  // Removes the entry at slot `slot` of block `b`, closing the gap on the side with less room.
  void EraseAt(uint32_t b, uint32_t slot) {
    Block* k = m_blocks[b];
    if (k->first < N - k->end) {
      std::memmove(&k->slots[k->first + 1], &k->slots[k->first], (slot - k->first) * sizeof(T));
      ++k->first;
    } else {
      std::memmove(&k->slots[slot], &k->slots[slot + 1], (k->end - slot - 1) * sizeof(T));
      --k->end;
    }
    --m_count;
    if (k->first == k->end) {
      if (m_blockCount > 1) {
        m_heap->Free(k);
        std::memmove(&m_blocks[b], &m_blocks[b + 1], (m_blockCount - b - 1) * sizeof(Block*));
        --m_blockCount;
      } else {
        k->first = k->end = 0;
      }
    }
  }

  // Keeps the entries for which keep(entry) holds, in order, each block keeping its own.
  template <typename Keep>
  void RemoveIf(const Keep& keep) {
    for (uint32_t b = 0; b < m_blockCount;) {
      Block* k = m_blocks[b];
      uint32_t out = k->first;
      for (uint32_t i = k->first; i < k->end; ++i) {
        if (keep(k->slots[i])) k->slots[out++] = k->slots[i];
      }
      m_count -= k->end - out;
      k->end = out;
      if (k->first == k->end && m_blockCount > 1) {
        m_heap->Free(k);
        std::memmove(&m_blocks[b], &m_blocks[b + 1], (m_blockCount - b - 1) * sizeof(Block*));
        --m_blockCount;
        continue;
      }
      ++b;
    }
  }

  template <typename Visit>
  void ForEach(const Visit& visit) const {
    for (uint32_t b = 0; b < m_blockCount; ++b) {
      Block* k = m_blocks[b];
      for (uint32_t i = k->first; i < k->end; ++i) visit(k->slots[i]);
    }
  }

  // Rewrites the entries in order with next(), blocks keeping their fill.
  template <typename Next>
  void Refill(const Next& next) {
    for (uint32_t b = 0; b < m_blockCount; ++b) {
      Block* k = m_blocks[b];
      for (uint32_t i = k->first; i < k->end; ++i) k->slots[i] = next();
    }
  }

  // Rewrites the entries in order from `values` (Count() of them), blocks keeping their fill.
  void Overwrite(const T* values) {
    for (uint32_t b = 0; b < m_blockCount; ++b) {
      Block* k = m_blocks[b];
      std::memcpy(&k->slots[k->first], values, k->Count() * sizeof(T));
      values += k->Count();
    }
  }

 private:
  static void InsertWithRoom(Block* k, uint32_t slot, const T& value) {
    if (k->first < N - k->end) {
      std::memmove(&k->slots[slot + 1], &k->slots[slot], (k->end - slot) * sizeof(T));
      ++k->end;
      k->slots[slot] = value;
    } else {
      std::memmove(&k->slots[k->first - 1], &k->slots[k->first], (slot - k->first) * sizeof(T));
      --k->first;
      k->slots[slot - 1] = value;
    }
  }
  bool PushBack(Block* k, const T& value) {
    if (k->end == N) {
      std::memmove(&k->slots[k->first - 1], &k->slots[k->first], k->Count() * sizeof(T));
      --k->first;
      --k->end;
    }
    k->slots[k->end++] = value;
    ++m_count;
    return true;
  }
  void PushFront(Block* k, const T& value) {
    if (k->first == 0) {
      std::memmove(&k->slots[1], &k->slots[0], k->Count() * sizeof(T));
      ++k->first;
      ++k->end;
    }
    k->slots[--k->first] = value;
    ++m_count;
  }

  // Full block and no neighbour with room: a new block takes part of the entries.
  bool SplitAndInsert(uint32_t b, uint32_t slot, const T& value, bool middle) {
    if (middle && slot > N / 2 - 1) {
      // New block in front takes the entries before the position.
      if (!InsertBlock(b)) return false;
      Block* fresh = m_blocks[b];
      Block* k = m_blocks[b + 1];
      uint32_t start = (N - slot) / 2;
      std::memcpy(&fresh->slots[start], &k->slots[0], slot * sizeof(T));
      fresh->first = start;
      fresh->end = start + slot;
      k->first = slot;
      k->slots[--k->first] = value;
    } else {
      if (!InsertBlock(b + 1)) return false;
      Block* k = m_blocks[b];
      Block* fresh = m_blocks[b + 1];
      uint32_t start = slot / 2;
      std::memcpy(&fresh->slots[start], &k->slots[slot], (N - slot) * sizeof(T));
      fresh->first = start;
      fresh->end = start + (N - slot);
      k->end = slot;
      k->slots[k->end++] = value;
    }
    ++m_count;
    return true;
  }

  // An entry sorting after every entry goes to the end of the last block.
  bool AppendAfterAll(const T& value) {
    Block* last = m_blocks[m_blockCount - 1];
    if (last->end == N) {
      Block* prev = m_blockCount > 1 ? m_blocks[m_blockCount - 2] : nullptr;
      if (last->first > 0) {
        std::memmove(&last->slots[last->first - 1], &last->slots[last->first],
                     last->Count() * sizeof(T));
        --last->first;
        --last->end;
      } else if (prev && prev->HasRoom()) {
        PushBack(prev, last->slots[0]);
        --m_count;
        std::memmove(&last->slots[0], &last->slots[1], (N - 1) * sizeof(T));
        --last->end;
      } else {
        if (!InsertBlock(m_blockCount)) return false;
        Block* full = m_blocks[m_blockCount - 2];
        last = m_blocks[m_blockCount - 1];
        std::memcpy(&last->slots[N / 4], &full->slots[N / 2], (N / 2) * sizeof(T));
        last->first = N / 4;
        last->end = N / 4 + N / 2;
        full->end = N / 2;
      }
    }
    last->slots[last->end++] = value;
    ++m_count;
    return true;
  }

  bool InsertBlock(uint32_t at) {
    if (m_blockCount == m_capacity) {
      auto* grown = static_cast<Block**>(m_heap->Reallocate(
          m_blocks, m_capacity * sizeof(Block*), (m_capacity + m_growBy) * sizeof(Block*)));
      if (!grown) return false;
      m_blocks = grown;
      m_capacity += m_growBy;
    }
    auto* block = static_cast<Block*>(m_heap->Allocate(sizeof(Block)));
    if (!block) return false;
    block->first = block->end = 0;
    std::memmove(&m_blocks[at + 1], &m_blocks[at], (m_blockCount - at) * sizeof(Block*));
    m_blocks[at] = block;
    ++m_blockCount;
    return true;
  }

  CPrivateHeap* m_heap;
  uint32_t m_growBy;
  Block** m_blocks = nullptr;
  uint32_t m_blockCount = 0;
  uint32_t m_capacity = 0;
  size_t m_count = 0;
};

}  // namespace drawfind
