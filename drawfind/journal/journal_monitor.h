// Following the volumes' change journals: the catch-up at start-up, and the poll of the search
// button, which starts one short reader thread per volume (a random wait, one 4096-byte read,
// the records applied under the database lock).
//
// A read that fails shows the two error messages. The volume is then no longer followed for
// the rest of the run (no further reader starts for it, so the messages do not come back on
// every press), and a database saved afterwards stores that volume with journal id 0, so the
// next start finds it out of date instead of trusting records it never saw. On
// ERROR_JOURNAL_DELETE_IN_PROGRESS the journal is also deleted and created anew, so that the
// next start has a journal to follow again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>

#include "drawfind/database/database.h"
#include "drawfind/journal/journal_apply.h"

namespace drawfind {

constexpr uint32_t kJournalReasonMask =
    kUsnReasonFileCreate | kUsnReasonFileDelete | kUsnReasonRenameOldName | kUsnReasonRenameNewName;
constexpr uint32_t kJournalBufferSize = 4096;

// The second message after a failed read: the name of the error.
const char16_t* JournalErrorName(uint32_t error);

class CJournalMonitor {
 public:
  // `view` may be null (no window).
  CJournalMonitor(CDatabase* database, CJournalView* view);
  // Cuts waiting readers short and joins every reader.
  ~CJournalMonitor();
  CJournalMonitor(const CJournalMonitor&) = delete;
  CJournalMonitor& operator=(const CJournalMonitor&) = delete;

  // Start-up, before the database is ready: reads every followed volume's journal from its
  // next USN to the end, applying the records. False when a read failed: the database then
  // misses that volume's changes, and the caller may scan instead.
  bool CatchUp();

  // The search button: unless monitoring is off, one reader for every followed volume whose
  // busy flag is clear. The busy flags stay set until the start-up clears them.
  void Poll();
  // Waits for every reader that was started (tests, the command-line tool).
  void JoinReaders();

  // Applies the records; the window tells it when it took a posted request.
  CJournalApplier& applier() { return m_applier; }

  // The readers' wait before reading: minimum + a random number modulo spread, in ms.
  void SetReaderDelay(uint32_t minimumMs, uint32_t spreadMs);

 private:
  void RunReader(uint32_t slot, uint32_t delayMs);
  // One FSCTL_READ_USN_JOURNAL from the slot's next USN into buffer.
  bool Read(uint32_t slot, uint8_t* buffer, uint32_t* returned, uint32_t* error);
  void ReportFailure(uint32_t slot, uint32_t error);
  void RecreateJournal(uint32_t slot);

  CDatabase* m_database;
  CJournalApplier m_applier;
  std::thread m_readers[kVolumeSlots];
  std::mt19937 m_random;
  uint32_t m_delayMinimumMs = 1000;
  uint32_t m_delaySpreadMs = 1000;
  std::mutex m_stopMutex;
  std::condition_variable m_stopSignal;
  bool m_stopping = false;
};

}  // namespace drawfind
