// Feeds arbitrary FSCTL_ENUM_USN_DATA output to the scan's record parser, then links and sorts
// what it took, so damaged names, lengths and references reach every later step.
#include <cstddef>
#include <cstdint>

#include "drawfind/database/database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  drawfind::CSilentInterface ui;
  drawfind::CDatabase database(&ui);
  database.exts().BuildFromScratch();
  drawfind::ParseEnumBuffer(data, static_cast<uint32_t>(size > 0x80008 ? 0x80008 : size), 3,
                            &database);
  database.Link();
  database.Sort();
  database.folders().ForEach([&](uint8_t* f) { database.FolderPath(f); });
  database.files().ForEach([&](uint8_t* f) { database.FolderPath(database.FileParent(f)); });
  return 0;
}
