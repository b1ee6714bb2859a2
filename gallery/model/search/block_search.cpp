/*
 * Finds the blocks of the local category tree whose names contain a text, turns the gallery
 * service's XML reply into rows, and keeps the download bookkeeping for those rows. Both searches
 * refill m_records, and every method that takes a row uses its index there. QueueDownload copies a
 * row into m_queue, and StartQueuedDownloads hands waiting entries to workers under task ids kept
 * in m_running. UpdateProgress and FinishDownload find the rows to change by comparing files with
 * SameResultFile, not by row, so rows of a newer search that show the same file are updated too.
 */
#include "gallery/model/search/block_search.h"

#include <algorithm>

#include "gallery/model/gallery_paths.h"
#include "shared/base/file.h"
#include "shared/base/path_check.h"
#include "shared/base/text.h"
#include "shared/xml/xml_document.h"

namespace gallery {
namespace {

// NextTaskId restarts once the counter passes this, so the ids it returns stay in 1..50001 and 0
// is never handed out.
constexpr uint16_t kLastTaskIdBeforeRestart = 50000;
constexpr char16_t kSearchFolderName[] = u"search";

// A cache hint with no visible effect on results; on other compilers it does nothing.
inline void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// The search text lowered once; names are compared unit by unit, ASCII letters without
// case, without copying them.
class CNeedle {
 public:
  // The text is lowered once here, so each FoundIn call lowers only the name's characters.
  explicit CNeedle(std::u16string_view text) : m_lower(base::AsciiLowerCopy(text)) {}
  // Scans every start position and checks the first unit before the rest. Example: for needle
  // "door" in "DOORFRAME" the start positions are 0..5; at 0, 'D' lowers to 'd' and k reaches 4,
  // so the result is true. An empty needle matches every name, and a needle longer than the name
  // matches none.
  bool FoundIn(std::u16string_view name) const {
    const size_t length = m_lower.size();
    if (length == 0) return true;
    if (length > name.size()) return false;
    const char16_t first = m_lower[0];
    const char16_t* at = name.data();
    // This is the last start at which the needle still fits, so at[k] never reads past the name.
    const char16_t* const last = at + (name.size() - length);
    for (; at <= last; ++at) {
      if (base::AsciiLower(*at) != first) continue;
      size_t k = 1;
      while (k < length && base::AsciiLower(at[k]) == m_lower[k]) ++k;
      if (k == length) return true;
    }
    return false;
  }

 private:
  std::u16string m_lower;
};

// Blocks first, then sub-folders, depth first: the order the list shows.
void CollectMatches(const GalleryNode& folder, const CNeedle& needle,
                    std::vector<GalleryNode*>* matches) {
  // Every block costs two dependent memory reads (its node, then its name's characters):
  // fetch nodes eight blocks ahead and names four ahead, so the reads overlap.
  const auto& files = folder.files;
  const size_t count = files.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + 8 < count) Prefetch(files[i + 8].get());
    // Getting the name's address reads node i + 4, which was prefetched four iterations earlier.
    if (i + 4 < count) Prefetch(files[i + 4]->name.data());
    if (needle.FoundIn(files[i]->name)) matches->push_back(files[i].get());
  }
  // Recursing after the loop keeps a folder's own blocks ahead of everything in its sub-folders.
  for (const auto& child : folder.dirs) CollectMatches(*child, needle, matches);
}

// The leading decimal digits of an attribute (blanks before them allowed), saturated; 0
// when there are none.
int32_t ParseSize(std::u16string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  int64_t value = 0;
  // Example: " 2048x" skips the blank, reads 2048 and stops at 'x'; "-5" and "" give 0; eleven
  // nines stop at INT32_MAX. value never exceeds INT32_MAX before it is multiplied, so value * 10
  // + 9 fits in int64.
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = std::min<int64_t>(value * 10 + (text[at] - u'0'), INT32_MAX);
  }
  return static_cast<int32_t>(value);
}

}  // namespace

CBlockSearch::CBlockSearch(std::u16string libraryRoot) : m_libraryRoot(std::move(libraryRoot)) {}

bool CBlockSearch::AcceptCommand(uint64_t nowMs) {
  // The difference is unsigned. After 10000 is accepted, 10449 gives 449 and is refused, while
  // 10450 gives 450 and is accepted. A refused command leaves m_lastCommandMs unchanged, so
  // repeated commands cannot push the window forward.
  if (m_anyCommand && nowMs - m_lastCommandMs < kSearchCommandIntervalMs) return false;
  m_anyCommand = true;
  m_lastCommandMs = nowMs;
  return true;
}

ResultRecord* CBlockSearch::Record(int64_t row) {
  // Negative rows are rejected before the cast to unsigned.
  if (row < 0 || static_cast<uint64_t>(row) >= m_records.size()) return nullptr;
  return &m_records[static_cast<size_t>(row)];
}

// The queue, the running downloads and the collected paths survive, so downloads started from
// earlier results keep going and settle the matching rows of new ones.
void CBlockSearch::ClearResults() {
  m_records.clear();
  m_localResults.clear();
  m_shownLocal.clear();
}

size_t CBlockSearch::RunLocalSearch(const GalleryNode& root, std::u16string_view text) {
  ClearResults();
  // The root's own blocks are the recently used list: copies of what the libraries hold.
  const CNeedle needle(text);
  for (const auto& library : root.dirs) CollectMatches(*library, needle, &m_localResults);
  // This reserves for the largest case; the records end up shorter when blocks are skipped below.
  m_records.reserve(m_localResults.size());
  m_shownLocal.reserve(m_localResults.size());
  for (GalleryNode* block : m_localResults) {
    const GalleryNode* category = block->parent;
    const GalleryNode* library = category ? category->parent : nullptr;
    // A block without a parent or grandparent has no library to show. It stays in m_localResults,
    // so the returned count can exceed Records().size().
    if (library == nullptr) continue;
    ResultRecord record;
    record.name = block->name;
    record.library = library->name;
    record.category = category->name;
    record.path = block->path;
    // A block counts as a favourite when it sits in the favourites library or when its path was
    // collected during this run.
    record.state = library->name == kFavouritesName || IsCollected(block->path)
                       ? kResultInFavourites
                       : kResultInLibrary;
    m_records.push_back(std::move(record));
    m_shownLocal.push_back(block);
  }
  return m_localResults.size();
}

size_t CBlockSearch::ReadOnlineReply(const std::u16string& reply) {
  // The results are cleared first, so an unreadable reply also leaves an empty list.
  ClearResults();
  CXmlDocument document;
  if (reply.empty() || !document.SetText(reply)) return 0;
  if (!document.FindElement(u"root") || !document.EnterElement()) return 0;
  const std::u16string searchRoot = m_libraryRoot + u"\\" + kSearchFolderName;
  while (document.FindElement(u"item")) {
    ResultRecord record;
    record.name = document.GetAttribute(u"filename");
    record.library = document.GetAttribute(u"classify");
    record.category = document.GetAttribute(u"subclass");
    record.downloadUrl = document.GetAttribute(u"download_url");
    // The size is parsed leniently: " 2048x" gives 2048.
    record.size = ParseSize(document.GetAttribute(u"size"));
    // The three names become folders and a file below the library root, where the file is
    // written and later deleted: anything that could lead elsewhere is not listed.
    if (!base::IsSafeName(record.library) || !base::IsSafeName(record.category) ||
        !base::IsSafeName(record.name) || !HasDwgExtension(record.name)) {
      continue;
    }
    // Example: with root R, classify 家具, subclass 椅 and filename b.dwg, the library path is
    // R\家具\椅\b.dwg and the search copy is R\search\家具\椅\b.dwg.
    const std::u16string relative = record.library + u"\\" + record.category + u"\\" + record.name;
    const std::u16string inLibrary = m_libraryRoot + u"\\" + relative;
    const std::u16string searchCopy = searchRoot + u"\\" + relative;
    // After the name checks, the joined paths are checked again, each against its own root.
    if (!base::IsInsideRoot(m_libraryRoot + u"\\" + record.library, inLibrary) ||
        !base::IsInsideRoot(searchRoot, searchCopy)) {
      continue;
    }
    // A library copy wins even when a search copy also exists, and the row then points at the
    // library file.
    if (base::FileExists(inLibrary)) {
      record.path = inLibrary;
      record.state = IsCollected(inLibrary) ? kResultInFavourites : kResultInLibrary;
    } else {
      record.path = searchCopy;
      if (base::FileExists(searchCopy)) {
        record.state = IsCollected(searchCopy) ? kResultInFavourites : kResultDownloaded;
      } else {
        record.state = kResultNeedsDownload;
      }
    }
    m_records.push_back(std::move(record));
  }
  return m_records.size();
}

bool CBlockSearch::QueueDownload(int64_t row) {
  ResultRecord* record = Record(row);
  // An entry is refused only when more than 100 already wait, so the queue can reach 101. The same
  // row can be queued again, and each entry holds a copy of the record rather than the row index.
  if (record == nullptr || m_queue.size() > kMaxQueuedBeforeRefusal) return false;
  record->state = kResultDownloading;
  record->progress = 0;
  m_queue.push_back(QueueEntry{*record, true});
  return true;
}

std::vector<ResultDownload> CBlockSearch::StartQueuedDownloads() {
  std::vector<ResultDownload> jobs;
  size_t taken = 0;
  for (QueueEntry& entry : m_queue) {
    // taken counts every entry marked as started, including those skipped below because their file
    // already runs. One call therefore returns at most three jobs and sometimes fewer.
    if (taken == kDownloadsPerStart) break;
    if (!entry.waiting) continue;
    ++taken;
    entry.waiting = false;
    const bool alreadyRunning =
        std::any_of(m_running.begin(), m_running.end(), [&](const auto& running) {
          return SameResultFile(running.second, entry.record);
        });
    // The entry stays in the queue, no longer waiting. When the running copy finishes,
    // FinishDownload removes the entry and settles its rows.
    if (alreadyRunning) continue;
    const uint16_t taskId = NextTaskId();
    m_running[taskId] = entry.record;
    jobs.push_back(ResultDownload{taskId, entry.record.downloadUrl, entry.record.path,
                                  entry.record.size});
  }
  return jobs;
}

std::vector<int64_t> CBlockSearch::FinishDownload(uint16_t taskId, bool succeeded) {
  std::vector<int64_t> changed;
  auto running = m_running.find(taskId);
  if (running == m_running.end()) return changed;
  // The record is copied before the erase because it is still needed for the matching below.
  const ResultRecord file = running->second;
  m_running.erase(running);
  // This removes every entry for the file, including ones still waiting, so a finished file is not
  // started again by a later StartQueuedDownloads.
  std::erase_if(m_queue, [&](const QueueEntry& entry) { return SameResultFile(entry.record, file); });
  for (size_t row = 0; row < m_records.size(); ++row) {
    ResultRecord& record = m_records[row];
    if (!SameResultFile(record, file)) continue;
    // A later search may list the file again before its download ends.
    const bool settles = record.state == kResultDownloading ||
                         (succeeded && record.state == kResultNeedsDownload);
    // Rows in state 5 become downloaded only on success; after a failure they keep offering the
    // download.
    if (!settles) continue;
    record.state = succeeded ? kResultDownloaded : kResultDownloadFailed;
    changed.push_back(static_cast<int64_t>(row));
  }
  return changed;
}

bool CBlockSearch::OfferDownloadAgain(int64_t row) {
  ResultRecord* record = Record(row);
  if (record == nullptr || record->state != kResultDownloadFailed) return false;
  record->state = kResultNeedsDownload;
  return true;
}

std::vector<int64_t> CBlockSearch::UpdateProgress(uint16_t taskId, int64_t bytes, bool store) {
  std::vector<int64_t> changed;
  auto running = m_running.find(taskId);
  if (running == m_running.end() || !store) return changed;
  const int64_t size = running->second.size;
  // Example with 1000 bytes announced: 10 bytes give 1 %, raised to 8; 90 give 9, which is not
  // above 8 + 1, so the row stays; 100 give 10, which is stored; 5000 give 500, capped at 100. An
  // unknown size gives 0, which is shown as 8.
  int64_t percent = size > 0 ? std::max<int64_t>(bytes, 0) * 100 / size : 0;
  percent = std::clamp<int64_t>(percent, kMinimumRowProgress, 100);
  for (size_t row = 0; row < m_records.size(); ++row) {
    ResultRecord& record = m_records[row];
    if (record.state != kResultDownloading || !SameResultFile(record, running->second)) continue;
    if (percent > record.progress + 1) {
      record.progress = static_cast<int32_t>(percent);
      changed.push_back(static_cast<int64_t>(row));
    }
  }
  return changed;
}

uint16_t CBlockSearch::NextTaskId() {
  // A counter of 0 gives 1 on the first call. After 50001 has been returned, the counter is reset
  // to 1 and 2 is returned.
  if (m_taskCounter > kLastTaskIdBeforeRestart) m_taskCounter = 1;
  return ++m_taskCounter;
}

std::u16string OnlineSearchAddress(std::u16string_view serviceBase, std::u16string_view text) {
  std::u16string address(serviceBase);
  while (!address.empty() && address.back() == u'/') address.pop_back();
  address += u"/gallery/search_gallery?search_content=";
  address += text;
  address += u"&excepts=";
  return address;
}

bool SameResultFile(const ResultRecord& a, const ResultRecord& b) {
  // Equality on these four fields only; category, state and progress are not compared, so rows of
  // different searches that show one file count as the same.
  return a.path == b.path && a.downloadUrl == b.downloadUrl && a.name == b.name &&
         a.library == b.library;
}

}  // namespace gallery
