/*
 * Runs drawfind-cli's search, poll and save commands. The --volume images are opened into a
 * CDatabase, which is then either scanned from scratch or started from the stored files of --db,
 * caught up from the journals for poll, and written back for save. For a search, each open slot
 * becomes a directory row; --dir unchecks these and adds one folder row. The rows go to CSearch
 * with the name, extensions and flags. Each result prints as its full path, plus size, times and
 * attributes with --details, followed by a count line.
 */
#include "drawfind/cli/search_command.h"

#include <string>

#include "drawfind/database/database.h"
#include "drawfind/database/packed_name.h"
#include "drawfind/journal/journal_monitor.h"
#include "drawfind/journal/start_up.h"
#include "drawfind/search/file_details.h"
#include "drawfind/search/search.h"
#include "drawfind/storage/database_store.h"
#include "drawfind/volume/image_volume_device.h"
#include "shared/base/text.h"

namespace drawfind {

namespace {

// This interface is handed to the database. It drops status text and writes each error as one
// UTF-8 line to err.
class PrintingInterface : public CUserInterface {
 public:
  explicit PrintingInterface(std::FILE* err) : m_err(err) {}
  void ShowStatus(const std::u16string&) override {}
  void ShowError(const std::u16string& text) override {
    std::fprintf(m_err, "error: %s\n", base::Utf16ToUtf8(text).c_str());
  }

 private:
  std::FILE* m_err;
};

// Keeps only the last status text, so RunSearchCommand can tell the hint apart from a result list.
// Item counts are ignored.
class CliView : public CSearchView {
 public:
  void ShowStatus(const std::u16string& text) override { status = text; }
  void SetItemCount(size_t) override {}
  std::u16string status;
};

// "2024-05-01 13:45:10" (UTC) of a file time.
std::string FormatFileTime(uint64_t fileTime) {
  // File times count 100-nanosecond ticks since 1601-01-01. Dividing by 10000000 gives seconds,
  // and subtracting 11644473600 (the seconds from 1601 to 1970) moves the origin to 1970.
  int64_t seconds = static_cast<int64_t>(fileTime / 10000000) - 11644473600LL;
  // Rounds down, so times before 1970 land on the previous day with rest kept in 0..86399. For
  // example, seconds -1 gives days -1 and rest 86399, which prints as 23:59:59.
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  int64_t rest = seconds - days * 86400;
  // Civil date from days since 1970-01-01.
  int64_t z = days + 719468;
  // Counts in 400-year eras of 146097 days from 0000-03-01, so each leap day falls at the end of a
  // year. For 1970-01-01 (days 0), z is 719468, era is 4 and doe is 135080.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // The three divisions remove leap days so that every year spans 365 days, giving the year of the
  // era (0..399). For doe 135080 this gives yoe 369 and doy 306.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March (mp 0 is March), and five months span 153 days. So doy 306 gives mp
  // 10, which is January, and day 1.
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next civil year in the March-based count. Hence 369 + 4 *
  // 400 + 1 = 1970.
  int64_t year = yoe + era * 400 + (month <= 2);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

// Compares one code unit at a time through FoldUnit, so paths that differ only in what FoldUnit
// folds count as the same. Strings of different lengths never match.
bool SameFolded(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldUnit(a[i]) != FoldUnit(b[i])) return false;
  }
  return true;
}

// The --volume images, opened directly: the drive setting of the environment is left alone.
bool OpenImages(const CliOptions& options, CDatabase& database, std::FILE* err) {
  // Stops at the first image that fails, leaving later volumes unopened, and the caller then exits
  // with 1.
  for (const CliVolume& volume : options.volumes) {
    uint32_t error = 0;
    auto device = OpenImageVolumeDevice(base::Utf8ToUtf16(volume.imagePath), &error);
    // The printed error is the one OpenImageVolumeDevice set. If the device opened but OpenVolume
    // refused it, the error stays 0.
    if (!device || !database.OpenVolume(volume.letter, std::move(device))) {
      std::fprintf(err, "cannot open %s as drive %c: error %u\n", volume.imagePath.c_str(),
                   static_cast<char>(volume.letter), error);
      return false;
    }
  }
  return true;
}

// Reads every followed journal the way the search button does, until a round brings nothing
// new (one read takes at most one buffer of records).
void PollUntilCurrent(CDatabase& database, CJournalMonitor& monitor) {
  monitor.SetReaderDelay(0, 1);
  for (bool advanced = true; advanced;) {
    // Records each slot's nextUsn before the round. A round that moves none of them ends the loop.
    int64_t before[kVolumeSlots];
    for (uint32_t slot = 0; slot < kVolumeSlots; ++slot) before[slot] = database.slot(slot).nextUsn;
    monitor.Poll();
    // The readers are joined before the comparison, so nextUsn reflects everything read in this
    // round.
    monitor.JoinReaders();
    advanced = false;
    for (uint32_t slot = 0; slot < kVolumeSlots; ++slot) {
      advanced |= database.slot(slot).nextUsn != before[slot];
    }
  }
}

// The program's start with the stored files of --db: promote the staging copies, load (and
// catch up) or scan; then poll or save as the command asks. False after printing why.
bool StartFromStore(const CliOptions& options, CDatabase& database, std::FILE* err) {
  CDatabaseStore store(base::Utf8ToUtf16(options.databaseFolder));
  // This runs before StartUpDatabase, so the start-up reads whatever the promotion leaves in the
  // folder.
  store.PromoteStagingCopies();
  // The same monitor serves the start-up's catch-up and a later PollUntilCurrent.
  CJournalMonitor monitor(&database, nullptr);
  // Images are already open; only the system's volumes are left to the start-up to open.
  std::vector<VolumeCandidate> candidates;
  // For example, "search --db db x" with no --volume offers every listed NTFS volume to the
  // start-up, while any --volume keeps the list empty.
  if (options.volumes.empty()) candidates = ListNtfsVolumes();
  StartUpSource source = StartUpDatabase(database, candidates, store, nullptr, monitor);
  // Only kFailed fails the command. Every other result counts as success, and the message tells
  // kLoaded apart from a scan.
  if (source == StartUpSource::kFailed) {
    std::fprintf(err, "out of memory while building the database\n");
    return false;
  }
  std::fprintf(err,
               source == StartUpSource::kLoaded ? "database loaded from %s\n"
                                                : "database scanned (nothing valid in %s)\n",
               options.databaseFolder.c_str());
  // poll keeps reading until no journal advances, while save fails the whole command if writing
  // fails.
  if (options.command == CliOptions::Command::kPoll) PollUntilCurrent(database, monitor);
  if (options.command == CliOptions::Command::kSave) {
    if (!store.Save(database)) {
      std::fprintf(err, "cannot save the database into %s\n", options.databaseFolder.c_str());
      return false;
    }
    std::fprintf(err, "database saved into %s\n", options.databaseFolder.c_str());
  }
  return true;
}

}  // namespace

int RunSearchCommand(const CliOptions& options, std::FILE* out, std::FILE* err) {
  PrintingInterface ui(err);
  CDatabase database(&ui);
  if (!OpenImages(options, database, err)) return 1;
  // Without --db, the extension table is built, a full scan runs, and the database is marked ready
  // here. Any failure returns 1 with no message of its own.
  if (options.databaseFolder.empty()) {
    if (!database.exts().BuildFromScratch() || !database.Scan()) return 1;
    database.ready = true;
  } else if (!StartFromStore(options, database, err)) {
    return 1;
  }
  // For save, StartFromStore has already written the database, so no search follows.
  if (options.command == CliOptions::Command::kSave) return 0;
  std::vector<DirectoryRow> rows;
  for (uint32_t slot = 0; slot < kVolumeSlots; ++slot) {
    // Adds one checked row per slot with an open device, keyed on that volume's root record and
    // including subfolders.
    if (database.slot(slot).device) rows.push_back({true, MakeKey(slot, kVolumeRootRecord), true});
  }
  // The number of volume rows is taken before a --dir row can be appended.
  size_t volumeRows = rows.size();
  if (!options.directory.empty()) {
    // With --dir the volume rows stay in the list but are unchecked, so only the folder row
    // appended below is checked.
    for (DirectoryRow& row : rows) row.checked = false;
    uint32_t key = 0;
    bool found = false;
    // FolderPath ends in a separator (see the path building below), so the wanted path gets one
    // too. For example, --dir D:\Work is compared with FolderPath D:\Work\.
    std::u16string wanted = options.directory + u"\\";
    database.folders().ForEach([&](uint8_t* f) {
      // The first matching folder wins, and found skips any later match.
      if (!found && SameFolded(database.FolderPath(f), wanted)) {
        key = FolderRecord::Key(f);
        found = true;
      }
    });
    if (!found) {
      std::fprintf(err, "no such folder: %s\n", base::Utf16ToUtf8(options.directory).c_str());
      return 1;
    }
    // subfolders decides whether this row reaches below the folder itself.
    rows.push_back({true, key, options.subfolders});
  }
  CliView view;
  CSearch search(&database, &view);
  search.matchCase = options.matchCase;
  search.searchFolders = options.folders;
  search.searchFiles = options.files;
  search.SetDirectoryRows(rows, volumeRows);
  search.Search(options.name, options.extensions, true);
  // When the view's last status is the hint, only the hint is printed, with no results or count
  // line, and the exit code is still 0.
  if (view.status == kSearchHint) {
    std::fprintf(out, "%s\n", base::Utf16ToUtf8(view.status).c_str());
    return 0;
  }
  for (size_t row = 0; row < search.ResultCount(); ++row) {
    bool isFolder;
    const uint8_t* record = search.ResultAt(row, &isFolder);
    const uint8_t* parent =
        database.Folder(isFolder ? FolderRecord::Parent(record) : FileRecord::Parent(record));
    std::u16string path = database.FolderPath(parent) +
                          (isFolder ? database.FolderName(record) : database.FileName(record));
    std::string line = base::Utf16ToUtf8(path);
    if (options.details) {
      // A folder's record number is the masked low part of its key, while a file's record number
      // is read from the file record.
      uint32_t number = isFolder ? FolderRecord::Key(record) & kRecordNumberMask
                                 : FileRecord::RecordNumber(record);
      // A file's slot is taken from its parent folder's key.
      uint32_t slot = KeySlot(isFolder ? FolderRecord::Key(record) : FolderRecord::Key(parent));
      FileDetails details;
      ReadFileDetails(&database, slot, number, !isFolder, &details);
      char text[160];
      // Tab-separated columns: size, created and modified (both UTC), and the attributes as eight
      // hex digits.
      std::snprintf(text, sizeof text, "\t%llu\t%s\t%s\t0x%08X",
                    static_cast<unsigned long long>(details.size),
                    FormatFileTime(details.created).c_str(),
                    FormatFileTime(details.modified).c_str(), details.attributes);
      line += text;
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
  // The count line is printed even when nothing matched, as "0 results".
  std::fprintf(out, "%zu results\n", search.ResultCount());
  return 0;
}

}  // namespace drawfind
