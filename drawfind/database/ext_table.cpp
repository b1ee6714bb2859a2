/*
 * Each distinct extension text is stored once in two arrays. Rows are in id order and hold a heap
 * copy of the text, its length and an icon slot. Index entries point at the same copies and are
 * kept sorted in code-unit order. Find and FindOrAdd fold the caller's buffer in place with
 * FoldUnit, then narrow the sorted index one unit at a time. A text that is not found is appended
 * as the next id and inserted into the index at the position the search reported.
 */
#include "drawfind/database/ext_table.h"

#include <cstring>

#include "drawfind/database/packed_name.h"

namespace drawfind {

namespace {
// Plain code-unit order where a proper prefix sorts first, so "ex" against "exe" gives -1.
int CompareUnits(const char16_t* a, uint32_t la, const char16_t* b, uint32_t lb) {
  uint32_t n = la < lb ? la : lb;
  for (uint32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return la == lb ? 0 : la < lb ? -1 : 1;
}
}  // namespace

bool CExtTable::BuildFromScratch() {
  Clear();
  // The table is emptied first, so these four get ids 0 to 3 in this order; Narrow only supplies
  // the sorted insert position.
  static const char16_t* const kBuiltin[] = {u"cur", u"exe", u"ico", u"lnk"};
  for (const char16_t* text : kBuiltin) {
    uint32_t id, position;
    Narrow(text, 3, &id, &position);
    if (!Add(text, 3, kIconBuiltin, position)) return false;
  }
  return true;
}

void CExtTable::Clear() {
  for (uint32_t i = 0; i < m_count; ++i) m_heap->Free(m_rows[i].text);
  m_heap->Free(m_rows);
  m_heap->Free(m_index);
  m_rows = nullptr;
  m_index = nullptr;
  m_count = m_capacity = 0;
}

bool CExtTable::Narrow(const char16_t* text, uint32_t length, uint32_t* id,
                       uint32_t* position) const {
  uint32_t lo = 0, hi = m_count;
  for (uint32_t k = 0; k < length; ++k) {
    // Entries of the range share text[0..k); those that end at k sort first.
    char16_t c = text[k];
    // Binary search for the first entry in [lo, hi) whose unit k is not below c; entries ending
    // before k count as -1 and sort first.
    uint32_t a = lo, b = hi;
    auto unitAt = [&](uint32_t i) -> int32_t {
      return m_index[i].length > k ? m_index[i].text[k] : -1;
    };
    while (a < b) {
      uint32_t mid = a + (b - a) / 2;
      if (unitAt(mid) < c)
        a = mid + 1;
      else
        b = mid;
    }
    uint32_t end = a;
    while (end < hi && unitAt(end) == c) ++end;
    // No entry continues with c, so a is where the text would be inserted.
    if (a == end) {
      *position = a;
      return false;
    }
    lo = a;
    hi = end;
  }
  // Example: "exe" among the built-ins narrows to [1,2) at k=0 and keeps it, then length 3 matches
  // and gives id 1.
  if (lo < hi && m_index[lo].length == length) {
    *id = m_index[lo].id;
    return true;
  }
  *position = lo;
  return false;
}

int32_t CExtTable::Find(char16_t* text, uint32_t length) const {
  for (uint32_t i = 0; i < length; ++i) text[i] = FoldUnit(text[i]);
  uint32_t id, position;
  return Narrow(text, length, &id, &position) ? static_cast<int32_t>(id) : -1;
}

int32_t CExtTable::FindOrAdd(char16_t* text, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) text[i] = FoldUnit(text[i]);
  uint32_t id, position;
  if (Narrow(text, length, &id, &position)) return static_cast<int32_t>(id);
  // The new id is the count read before Add increments it.
  uint32_t added = m_count;
  return Add(text, length, kIconUnfetched, position) ? static_cast<int32_t>(added) : -1;
}

bool CExtTable::Add(const char16_t* text, uint32_t length, int32_t icon, uint32_t position) {
  if (m_count == m_capacity) {
    uint32_t grown = m_capacity == 0 ? 512 : m_capacity + 64;
    auto* rows = static_cast<Row*>(
        m_heap->Reallocate(m_rows, m_capacity * sizeof(Row), grown * sizeof(Row)));
    if (!rows) return false;
    m_rows = rows;
    auto* index = static_cast<IndexEntry*>(
        m_heap->Reallocate(m_index, m_capacity * sizeof(IndexEntry), grown * sizeof(IndexEntry)));
    if (!index) return false;
    m_index = index;
    m_capacity = grown;
  }
  auto* copy = static_cast<char16_t*>(m_heap->Allocate((length + 1) * sizeof(char16_t)));
  if (!copy) return false;
  std::memcpy(copy, text, length * sizeof(char16_t));
  copy[length] = 0;
  m_rows[m_count] = {copy, length, icon};
  // Rows are only appended, so ids stay fixed; only the index shifts up to keep its order.
  std::memmove(&m_index[position + 1], &m_index[position],
               (m_count - position) * sizeof(IndexEntry));
  m_index[position] = {copy, length, m_count};
  ++m_count;
  return true;
}

std::u16string CExtTable::Text(uint32_t id) const {
  // An id out of range gives an empty string.
  return id < m_count ? std::u16string(m_rows[id].text, m_rows[id].length) : std::u16string();
}

int CExtTable::CompareTexts(uint32_t a, uint32_t b) const {
  return CompareUnits(m_rows[a].text, m_rows[a].length, m_rows[b].text, m_rows[b].length);
}

}  // namespace drawfind
