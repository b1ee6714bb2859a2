// Fuzzes the reading of a journal sidecar file: damaged bytes leave an empty journal, and
// whatever is accepted writes back to the same bytes.
#include <cstdint>
#include <string>

#include "drawfind/volume/usn_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  drawfind::CUsnJournal journal;
  if (journal.Deserialize(bytes) && journal.Serialize() != bytes) __builtin_trap();
  return 0;
}
