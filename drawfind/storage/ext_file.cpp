/*
 * Reads and writes ext.db, the extension table stored as a flat list. BuildExtImage walks the
 * table in sorted order and appends, for each entry, its id, a fixed icon value and its
 * zero-terminated text. LoadExtImage first turns the bytes into entries with ParseEntries, then
 * Load rebuilds the table from them and checks it against the order the file claims. Any failure
 * clears the table, so a caller gets either the whole stored table or an empty one.
 */
#include "drawfind/storage/ext_file.h"

#include <cstring>
#include <string>
#include <vector>

namespace drawfind {

namespace {

constexpr uint32_t kMaxExtensionUnits = 255;  // an extension is part of one NTFS name
// Every entry is written with this value in place of its icon, whatever icon the table holds. Load
// puts the stored value back with SetIcon.
constexpr int32_t kStoredIcon = kIconUnfetched;

struct StoredExtension {
  uint32_t id;
  int32_t icon;
  std::u16string text;
};

// Reads the count, then for each entry the id, the icon and 16-bit units up to a zero unit. It
// returns true only when the last entry ends exactly at size. Example: "dwg" takes 4 + 4 + 3*2 + 2
// = 16 bytes.
bool ParseEntries(const uint8_t* data, size_t size, std::vector<StoredExtension>* entries) {
  if (size < 4) return false;
  uint32_t count;
  std::memcpy(&count, data, 4);
  // The smallest entry is 10 bytes: a count beyond that is damage, not a reason to allocate.
  if (count > (size - 4) / 10) return false;
  entries->reserve(count);
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    // Each entry needs at least an id, an icon and a terminator, so fewer than 10 bytes left means
    // the file was cut short.
    if (size - at < 10) return false;
    StoredExtension entry;
    std::memcpy(&entry.id, data + at, 4);
    std::memcpy(&entry.icon, data + at + 4, 4);
    at += 8;
    for (;;) {
      if (size - at < 2) return false;
      char16_t unit;
      std::memcpy(&unit, data + at, 2);
      at += 2;
      if (unit == 0) break;
      // A 256th unit before the terminator is refused rather than appended.
      if (entry.text.size() == kMaxExtensionUnits) return false;
      entry.text.push_back(unit);
    }
    entries->push_back(std::move(entry));
  }
  return at == size;
}

bool Load(const std::vector<StoredExtension>& entries, CExtTable& table) {
  static const char16_t* const kBuiltin[kBuiltinExtCount] = {u"cur", u"exe", u"ico", u"lnk"};
  // Indexes the entries by id. An id past the entry count, or one seen twice, fails. So with N
  // entries the ids are exactly 0..N-1 and every byId slot is filled.
  std::vector<const StoredExtension*> byId(entries.size(), nullptr);
  for (const StoredExtension& entry : entries) {
    if (entry.id >= entries.size() || byId[entry.id]) return false;
    byId[entry.id] = &entry;
  }
  // Since every slot is filled, ids 0..3 exist once there are at least four entries, and each of
  // them must carry its built-in text.
  if (entries.size() < kBuiltinExtCount) return false;
  for (uint32_t id = 0; id < kBuiltinExtCount; ++id) {
    if (byId[id]->text != kBuiltin[id]) return false;
  }
  // Adding in id order gives every text its stored id.
  for (uint32_t id = 0; id < byId.size(); ++id) {
    std::u16string text = byId[id]->text;
    if (table.FindOrAdd(text.data(), static_cast<uint32_t>(text.size())) !=
        static_cast<int32_t>(id)) {
      return false;
    }
    table.SetIcon(id, byId[id]->icon);
  }
  // The stored order must be the table's sorted order, or the file was not written from one.
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (table.SortedId(i) != entries[i].id) return false;
  }
  return true;
}

}  // namespace

// Entries go out in SortedId order, which Load checks back on reading. The writer's state is
// checked only once, at the end, through Failed().
bool BuildExtImage(const CExtTable& table, CWriteMgr* out) {
  uint32_t count = table.Count();
  out->Append32(count);
  const char16_t terminator = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = table.SortedId(i);
    out->Append32(id);
    out->Append32(static_cast<uint32_t>(kStoredIcon));
    out->Append(table.TextData(id), table.TextLength(id) * sizeof(char16_t));
    out->Append(&terminator, sizeof terminator);
  }
  return !out->Failed();
}

bool LoadExtImage(const uint8_t* data, size_t size, CExtTable& table) {
  table.Clear();
  std::vector<StoredExtension> entries;
  // The table is cleared again when either step fails, because Load may have added entries before
  // it stopped.
  if (ParseEntries(data, size, &entries) && Load(entries, table)) return true;
  table.Clear();
  return false;
}

}  // namespace drawfind
