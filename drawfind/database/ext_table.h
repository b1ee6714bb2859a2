// Every distinct file extension gets a small id. Ids 0-3 are the built-in "cur", "exe", "ico",
// "lnk", whose files carry their own icon cache.
#pragma once

#include <cstdint>
#include <string>

#include "drawfind/database/private_heap.h"

namespace drawfind {

constexpr int32_t kIconUnfetched = -3;
constexpr int32_t kIconBuiltin = -2;

class CExtTable {
 public:
  explicit CExtTable(CPrivateHeap* heap) : m_heap(heap) {}
  ~CExtTable() { Clear(); }
  CExtTable(const CExtTable&) = delete;
  CExtTable& operator=(const CExtTable&) = delete;

  // The four built-in rows, icon slot -2.
  bool BuildFromScratch();
  void Clear();

  // Folds A-Z to a-z in `text` (the caller's buffer) and returns the id, or -1.
  int32_t Find(char16_t* text, uint32_t length) const;
  // As Find; a missing text gets the next id, icon slot -3. -1 only when memory fails.
  int32_t FindOrAdd(char16_t* text, uint32_t length);

  uint32_t Count() const { return m_count; }
  std::u16string Text(uint32_t id) const;
  const char16_t* TextData(uint32_t id) const { return m_rows[id].text; }
  uint32_t TextLength(uint32_t id) const { return m_rows[id].length; }
  int32_t Icon(uint32_t id) const { return m_rows[id].icon; }
  void SetIcon(uint32_t id, int32_t icon) { m_rows[id].icon = icon; }
  // Id at position i of the sorted index (ascending code-unit order).
  uint32_t SortedId(uint32_t i) const { return m_index[i].id; }

  // Code-unit order of two ids' texts.
  int CompareTexts(uint32_t a, uint32_t b) const;

 private:
  struct Row {
    char16_t* text;
    uint32_t length;
    int32_t icon;
  };
  struct IndexEntry {
    const char16_t* text;
    uint32_t length;
    uint32_t id;
  };
  // Narrows the index to the entries starting with text; returns true when found (*id set);
  // otherwise *position is where the text belongs.
  bool Narrow(const char16_t* text, uint32_t length, uint32_t* id, uint32_t* position) const;
  bool Add(const char16_t* text, uint32_t length, int32_t icon, uint32_t position);

  CPrivateHeap* m_heap;
  Row* m_rows = nullptr;
  IndexEntry* m_index = nullptr;
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
};

}  // namespace drawfind
