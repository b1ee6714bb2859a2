// The stored directory database (ntfsqs.db): header with the 26 volume entries, folder index,
// then the folder and file records in list order, names front-coded against the record before.
// Parent links are stored as the folder-pool references the records get when a loader
// allocates them, in stored order, from an empty pool; so loading needs no pointer fix-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "drawfind/database/database.h"
#include "drawfind/storage/write_mgr.h"

namespace drawfind {

// A UTC time to the hour, as the header stores the time of writing.
struct CUtcHour {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
};
CUtcHour CurrentUtcHour();

constexpr uint32_t kDatabaseMagic1 = 0xD0DBC7E0;
constexpr uint32_t kDatabaseMagic2 = 0xC7E0D0DB;
constexpr uint32_t kDatabaseVersion = 0x01000001;
constexpr uint32_t kDatabaseFixedHeader = 44;  // up to the volume entries
constexpr uint32_t kDatabaseMinimumSize = 70;  // fixed part and 26 unused volume entries
constexpr uint32_t kStoredNameLimit = 1023;    // 10-bit prefix and suffix lengths

// Bits of the 3-byte packed lengths after P (bits 0-9) and S (bits 10-19).
constexpr uint32_t kPackedNonAscii = 0x100000;    // folder records
constexpr uint32_t kPackedExtOneByte = 0x100000;  // file records: extension id width
constexpr uint32_t kPackedExtTwoBytes = 0x200000;
constexpr uint32_t kPackedExtFourBytes = 0x400000;

// What a save wrote and what it had to leave out: names longer than the 10-bit lengths allow,
// folders that are not the record map's record for their key, and everything below a folder
// left out (or whose parent chain does not reach a volume root), so that the written file
// always loads back to what it says.
struct CSaveCounts {
  size_t folders = 0;
  size_t files = 0;
  size_t omittedFolders = 0;
  size_t omittedFiles = 0;
};

// Collects the whole ntfsqs.db image in `out`. The caller holds the database lock. False when
// memory ran out or there is no folder to store (a file without folders never loads).
bool BuildDatabaseImage(CDatabase& database, const CUtcHour& now, CWriteMgr* out,
                        CSaveCounts* counts);

// Asks the person whether an expired database should be rebuilt.
class CExpiryPrompt {
 public:
  virtual ~CExpiryPrompt() = default;
  // A Yes/No box with the information icon, owned by the search window. True for Yes.
  virtual bool AskYesNo(const std::u16string& title, const std::u16string& text) = 0;
};

// The prompt's title and text for a database stored at `stored` (UTC, as stored).
std::u16string ExpiryPromptTitle();
std::u16string ExpiryPromptText(const CUtcHour& stored);

enum class LoadOutcome {
  kLoaded,
  kRejected,     // damaged, not ours, or for volumes without a journal: lists and map stay empty
  kRebuild,      // expired and the person chose Yes: the lists and map stay empty
  kOutOfMemory,  // the records were only partly added
};

// Checks the header, the volumes, the folder records and the index first; then checks and
// places the file records in one pass (taking them out again when one is damaged), asks about
// an expired database, and places the folders and the record map. The database must be empty
// and its extension table must already hold the stored extensions (every stored extension id
// is checked against it). An image for a volume that has no journal now, or had none when it
// was saved, is rejected without a question (it cannot be brought up to date). An expired
// image asks `prompt` (none: rebuild); No turns change monitoring off for the run and loads. When
// loaded with monitoring on, every stored volume's next USN becomes the slot's next USN.
LoadOutcome LoadDatabaseImage(const uint8_t* data, size_t size, CDatabase& database,
                              CExpiryPrompt* prompt);

}  // namespace drawfind
