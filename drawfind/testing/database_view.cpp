/*
 * Turns a database into lines of text that tests compare. DescribeDatabase walks the folder list,
 * the file list and the map in their own order. It prints each record's key or flags, its parent's
 * key and its name, with pool references on request. DatabasePaths builds every folder path and
 * every file path with its record number, then sorts them, so two databases with the same contents
 * compare equal.
 */
#include "drawfind/testing/database_view.h"

#include <algorithm>
#include <cstdio>

#include "drawfind/database/packed_name.h"
#include "shared/base/text.h"

namespace drawfind::test {

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  // The value is printed as eight uppercase hex digits, so 0x2A gives 0000002A and the lines
  // compare as fixed-width text.
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::string KeyOf(CDatabase& database, uint32_t reference) {
  const uint8_t* folder = database.Folder(reference);
  // A reference that no longer resolves to a folder prints as "-", which is how removed map
  // entries show.
  return folder ? Hex(FolderRecord::Key(folder)) : "-";
}

}  // namespace

std::vector<std::string> DescribeDatabase(CDatabase& database, bool withReferences) {
  std::vector<std::string> lines;
  database.folders().ForEach([&](uint8_t* folder) {
    lines.push_back("F " + Hex(FolderRecord::Key(folder)) + " " +
                    KeyOf(database, FolderRecord::Parent(folder)) + " " +
                    base::Utf16ToUtf8(database.FolderName(folder)) +
                    (FolderRecord::NonAscii(folder) ? " (wide)" : "") +
                    (withReferences ? " @" + Hex(FolderRecord::Parent(folder)) : ""));
  });
  database.files().ForEach([&](uint8_t* file) {
    uint8_t* icon = FileRecord::IconCache(file);
    lines.push_back("f " + Hex(FileRecord::Flags(file)) + " " +
                    KeyOf(database, FileRecord::Parent(file)) + " " +
                    base::Utf16ToUtf8(database.FileName(file)) +
                    (icon ? " icon " + std::to_string(static_cast<int32_t>(Load32(icon))) : "") +
                    (withReferences ? " @" + Hex(FileRecord::Parent(file)) : ""));
  });
  database.map().ForEach([&](const MapEntry& e) {
    lines.push_back("M " + Hex(e.key) + " " + KeyOf(database, e.value) +
                    (withReferences ? " @" + Hex(e.value) : ""));
  });
  return lines;
}

std::vector<std::string> DatabasePaths(CDatabase& database) {
  std::vector<std::string> paths;
  database.folders().ForEach(
      [&](uint8_t* folder) { paths.push_back(base::Utf16ToUtf8(database.FolderPath(folder))); });
  database.files().ForEach([&](uint8_t* file) {
    paths.push_back(base::Utf16ToUtf8(database.FolderPath(database.FileParent(file)) +
                                      database.FileName(file)) +
                    " #" + std::to_string(FileRecord::RecordNumber(file)));
  });
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace drawfind::test
