// Block search: the blocks of the category tree that match a text (local), the files the
// gallery web service offers (online), the rows both become in the result list, the paths
// collected from it during this run, and the queue of online results waiting for download.
//
// Everything here runs on the user interface thread. A download itself runs on a worker
// (DownloadResultFile), which gets a copy of what it needs and reports only by posted
// messages; the bookkeeping below is changed when those messages arrive.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "gallery/model/gallery_node.h"

namespace gallery {

// State of a result row.
enum ResultState : int32_t {
  kResultInLibrary = 0,       // the file is in an installed library
  kResultInFavourites = 1,    // a favourite, or collected during this run
  kResultDownloading = 2,     // queued or downloading
  kResultDownloadFailed = 3,  // shown for a moment, then back to kResultNeedsDownload
  kResultDownloaded = 4,      // in the search folder
  kResultNeedsDownload = 5,   // only on the service
};

// One row of the result list (row index = index in CBlockSearch::Records()). The row's
// picture is the window side's; `pictureMade` says it was made once.
struct ResultRecord {
  std::u16string name;         // block name, or the result's "filename"
  std::u16string library;      // library name, or "classify"
  std::u16string category;     // category name, or "subclass"
  std::u16string downloadUrl;  // online results only
  std::u16string path;         // where the file is or will be
  int32_t size = 0;            // bytes announced by the service; 0 for local results
  int32_t state = kResultInLibrary;
  int32_t progress = 0;  // download percent shown in the row
  bool pictureMade = false;
};

// What a download worker needs: a copy, so the worker shares nothing with the dialog.
struct ResultDownload {
  uint16_t taskId = 0;
  std::u16string url;
  std::u16string path;
  int64_t announcedSize = 0;
};

// Search commands closer together than this count as one.
inline constexpr uint64_t kSearchCommandIntervalMs = 450;
// The queue refuses a record when it already holds more than this many.
inline constexpr size_t kMaxQueuedBeforeRefusal = 100;
// Downloads started by one start action at most.
inline constexpr size_t kDownloadsPerStart = 3;
// Progress shown in a downloading row at least.
inline constexpr int32_t kMinimumRowProgress = 8;

class CBlockSearch {
 public:
  // `libraryRoot`: data folder + "\Blocara"; online files land below its "search" folder.
  explicit CBlockSearch(std::u16string libraryRoot);

  // Debounce of the search commands: false when `nowMs` is less than 450 ms after the last
  // accepted command (the first is always accepted).
  bool AcceptCommand(uint64_t nowMs);

  const std::vector<ResultRecord>& Records() const { return m_records; }
  // Null for an index outside the records.
  ResultRecord* Record(int64_t row);
  // Blocks found by the last local search, in search order.
  const std::vector<GalleryNode*>& LocalResults() const { return m_localResults; }
  // The found blocks that have a category and a library above them (one per record of a
  // local search, same order): what the grid shows.
  const std::vector<GalleryNode*>& ShownLocalResults() const { return m_shownLocal; }
  // Empties the records and the local results (leaving search mode, a new search).
  void ClearResults();

  // Searches every library of the tree (not the recently used list): blocks first, then
  // sub-folders, each block whose name contains `text`, ASCII letters compared without
  // case. Replaces the local results and the records. Returns the number of matches.
  size_t RunLocalSearch(const GalleryNode& root, std::u16string_view text);

  // Reads the service's reply into records (replacing them). An item is listed only when
  // its "classify", "subclass" and "filename" are safe names, the file name ends in ".dwg"
  // and both places it may have stay inside the library root. Returns the number of records.
  size_t ReadOnlineReply(const std::u16string& reply);

  void AddCollected(const std::u16string& path) { m_collected.insert(path); }
  bool IsCollected(const std::u16string& path) const { return m_collected.count(path) != 0; }

  // Queues a row for download (state 2). False when the row is not valid or the queue is
  // full (a full queue refuses silently).
  bool QueueDownload(int64_t row);
  // The next downloads to run: of the waiting queue entries, the first three are taken;
  // each gets a task id and is registered as running, unless the same file is already
  // being downloaded (then that download settles it too).
  std::vector<ResultDownload> StartQueuedDownloads();
  bool IsRunningTask(uint16_t taskId) const { return m_running.count(taskId) != 0; }
  // A worker ended: the rows of that file still downloading become downloaded (4) or
  // failed (3), and the file leaves the queue. Returns the rows that changed.
  std::vector<int64_t> FinishDownload(uint16_t taskId, bool succeeded);
  // After a failure has been shown: the row offers the download again. Only a row still
  // showing the failure changes; true when it did.
  bool OfferDownloadAgain(int64_t row);
  // Bytes received by a running task: the rows whose shown percent grew by more than one
  // get the new percent (only when `store` is set: the online list is visible). Returns
  // the rows that changed.
  std::vector<int64_t> UpdateProgress(uint16_t taskId, int64_t bytes, bool store);

  size_t QueuedCount() const { return m_queue.size(); }
  size_t RunningCount() const { return m_running.size(); }
  // The next task id: 1, 2, … and after 50001 back to 2 (0 is the library download's).
  uint16_t NextTaskId();

 private:
  struct QueueEntry {
    ResultRecord record;
    bool waiting = true;  // not handed to a worker yet
  };

  std::u16string m_libraryRoot;
  uint64_t m_lastCommandMs = 0;
  bool m_anyCommand = false;
  std::vector<ResultRecord> m_records;
  std::vector<GalleryNode*> m_localResults;
  std::vector<GalleryNode*> m_shownLocal;
  std::unordered_set<std::u16string> m_collected;
  std::deque<QueueEntry> m_queue;
  std::map<uint16_t, ResultRecord> m_running;
  uint16_t m_taskCounter = 0;
};

// The address of an online search: the service's base address, the search path and the
// query with the text as typed.
std::u16string OnlineSearchAddress(std::u16string_view serviceBase, std::u16string_view text);

// Whether two records name the same file of the service (name, library, path, address).
bool SameResultFile(const ResultRecord& a, const ResultRecord& b);

}  // namespace gallery
