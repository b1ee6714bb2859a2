/*
 * Keeps the directory database current from each volume's change journal, passing the records it
 * reads to the CJournalApplier. At start-up CatchUp reads every followed volume on the calling
 * thread until no progress is made. Each Poll starts a short reader thread for every followed
 * volume whose busy flag it can claim; the reader waits a random delay, reads once, applies under
 * the database lock and then releases the flag. A failed read shows two messages, marks the
 * journal closed and, when a delete is in progress, recreates it.
 */
#include "drawfind/journal/journal_monitor.h"

#include <chrono>
#include <cstring>

namespace drawfind {

namespace {
constexpr uint64_t kRecreatedJournalSize = 0x2000000, kRecreatedJournalDelta = 0x400000;

bool Followed(CVolumeSlot& slot) {
  // journalOpen is cleared by ReportFailure, which ends following for that slot.
  return slot.device && slot.journalOpen;
}
}  // namespace

const char16_t* JournalErrorName(uint32_t error) {
  // Codes outside the five named cases all share the unknown name.
  switch (error) {
    case kErrorJournalNotActive:
      return u"ERROR_JOURNAL_NOT_ACTIVE";
    case kErrorJournalEntryDeleted:
      return u"ERROR_JOURNAL_ENTRY_DELETED";
    case kErrorJournalDeleteInProgress:
      return u"ERROR_JOURNAL_DELETE_IN_PROGRESS";
    case kErrorInvalidFunction:
      return u"ERROR_INVALID_FUNCTION";
    case kErrorInvalidParameter:
      return u"ERROR_INVALID_PARAMETER";
    default:
      return u"ERROR_UNKNOWN";
  }
}

CJournalMonitor::CJournalMonitor(CDatabase* database, CJournalView* view)
    : m_database(database), m_applier(database, view), m_random(std::random_device{}()) {}

CJournalMonitor::~CJournalMonitor() {
  {
    // Set under the mutex so that a reader between its predicate check and its wait still sees it.
    std::lock_guard<std::mutex> hold(m_stopMutex);
    m_stopping = true;
  }
  m_stopSignal.notify_all();
  // Readers already past their wait finish their read and apply before the join returns.
  JoinReaders();
}

void CJournalMonitor::SetReaderDelay(uint32_t minimumMs, uint32_t spreadMs) {
  // Minimum 500 with spread 200 gives waits of 500 to 699 ms; a spread of 0 gives exactly the
  // minimum.
  m_delayMinimumMs = minimumMs;
  m_delaySpreadMs = spreadMs;
}

bool CJournalMonitor::Read(uint32_t slot, uint8_t* buffer, uint32_t* returned, uint32_t* error) {
  CVolumeSlot& s = m_database->slot(slot);
  // Asks the slot's journal for records from its next USN, with only the reasons in
  // kJournalReasonMask.
  READ_USN_JOURNAL_DATA request{s.nextUsn, kJournalReasonMask, 0, 0, 0, s.journalId};
  *returned = 0;
  if (!s.device->Control(kFsctlReadUsnJournal, &request, sizeof request, buffer, kJournalBufferSize,
                         returned, error)) {
    return false;
  }
  // Clamped so that ApplyBuffer never walks past the buffer.
  if (*returned > kJournalBufferSize) *returned = kJournalBufferSize;
  return true;
}

bool CJournalMonitor::CatchUp() {
  m_database->ui()->ShowStatus(u"正在更新数据库...");
  bool complete = true;
  uint8_t buffer[kJournalBufferSize];
  for (uint32_t slot = 0; slot < kVolumeSlots; ++slot) {
    CVolumeSlot& s = m_database->slot(slot);
    if (!Followed(s)) continue;
    for (;;) {
      uint32_t returned = 0, error = 0;
      // A failed read ends this volume's catch-up, and ReportFailure stops it being followed.
      if (!Read(slot, buffer, &returned, &error)) {
        ReportFailure(slot, error);
        complete = false;
        break;
      }
      int64_t next;
      // Fewer than 8 bytes carry no next USN, so the volume is left as it is.
      if (!m_applier.ApplyBuffer(slot, buffer, returned, &next)) break;
      // A journal that does not move forward would keep the start-up here for ever.
      bool more = returned > 8 && next > s.nextUsn;
      // nextUsn never moves back. When returned is 8, only the USN came back, so the loop ends
      // even if next advanced.
      if (next > s.nextUsn) s.nextUsn = next;
      if (!more) break;
    }
  }
  return complete;
}

void CJournalMonitor::Poll() {
  // With monitoring off no reader starts and the busy flags stay as they are.
  if (m_database->monitoringOff) return;
  for (uint32_t slot = 0; slot < kVolumeSlots; ++slot) {
    CVolumeSlot& s = m_database->slot(slot);
    bool idle = false;
    // The compare-exchange claims the slot; a set flag means a reader is still running or the
    // start-up has not released it.
    if (!s.device || !s.monitorBusy.compare_exchange_strong(idle, true)) continue;
    // Read only after the flag is ours: a failed reader stops following before it lets go.
    if (!s.journalOpen) {
      s.monitorBusy = false;
      continue;
    }
    // The previous reader of this slot cleared the flag as its last step.
    if (m_readers[slot].joinable()) m_readers[slot].join();
    // A spread of 0 skips the modulo, which would divide by zero.
    uint32_t delay = m_delayMinimumMs + (m_delaySpreadMs ? m_random() % m_delaySpreadMs : 0);
    // The join above is needed: assigning to a joinable std::thread terminates the program.
    m_readers[slot] = std::thread(&CJournalMonitor::RunReader, this, slot, delay);
  }
}

void CJournalMonitor::JoinReaders() {
  for (std::thread& reader : m_readers) {
    if (reader.joinable()) reader.join();
  }
}

void CJournalMonitor::RunReader(uint32_t slot, uint32_t delayMs) {
  CVolumeSlot& s = m_database->slot(slot);
  {
    std::unique_lock<std::mutex> hold(m_stopMutex);
    // Ends early only when stopping is set; otherwise it waits the whole delay.
    m_stopSignal.wait_for(hold, std::chrono::milliseconds(delayMs), [&] { return m_stopping; });
    if (m_stopping) {
      // Released on stop too, so the slot is not left claimed.
      s.monitorBusy = false;
      return;
    }
  }
  uint8_t buffer[kJournalBufferSize];
  uint32_t returned = 0, error = 0;
  // The read takes no database lock; only the apply below holds it.
  if (!Read(slot, buffer, &returned, &error)) {
    ReportFailure(slot, error);
  } else if (returned > 8) {
    std::lock_guard<std::recursive_mutex> hold(m_database->lock());
    int64_t next;
    // A failed apply leaves nextUsn unchanged, so the same range is read next time.
    if (m_applier.ApplyBuffer(slot, buffer, returned, &next) && next > s.nextUsn) {
      s.nextUsn = next;
    }
  }
  // The last step, after which Poll may join this thread and start another.
  s.monitorBusy = false;
}

void CJournalMonitor::ReportFailure(uint32_t slot, uint32_t error) {
  // The message boxes wait for the person: no lock is held while they show.
  CUserInterface* ui = m_database->ui();
  // Names the volume by letter from its slot, with 2 as C, and adds the error number.
  ui->ShowError(std::u16string(1, static_cast<char16_t>(u'A' + slot)) +
                u" 线程 FSCTL_READ_USN_JOURNAL 错误" + DecimalText(error));
  ui->ShowError(JournalErrorName(error));
  std::lock_guard<std::recursive_mutex> hold(m_database->lock());
  // Under the database lock, because recreation rewrites the slot's journal fields.
  if (error == kErrorJournalDeleteInProgress) RecreateJournal(slot);
  // Cleared even after a recreation, so neither Poll nor CatchUp reads this volume again in this
  // run.
  m_database->slot(slot).journalOpen = false;
}

void CJournalMonitor::RecreateJournal(uint32_t slot) {
  CVolumeSlot& s = m_database->slot(slot);
  uint32_t returned = 0, error = 0;
  DELETE_USN_JOURNAL_DATA remove{s.journalId, kUsnDeleteFlagNotify, 0};
  // The results of the delete and the create are not checked; only a successful query below
  // changes the slot.
  s.device->Control(kFsctlDeleteUsnJournal, &remove, sizeof remove, nullptr, 0, &returned, &error);
  CREATE_USN_JOURNAL_DATA create{kRecreatedJournalSize, kRecreatedJournalDelta};
  s.device->Control(kFsctlCreateUsnJournal, &create, sizeof create, nullptr, 0, &returned, &error);
  USN_JOURNAL_DATA journal{};
  if (s.device->Control(kFsctlQueryUsnJournal, nullptr, 0, &journal, sizeof journal, &returned,
                        &error)) {
    // If the query fails, the slot keeps its old id and USNs.
    s.journalId = journal.UsnJournalID;
    s.firstUsn = journal.FirstUsn;
    s.nextUsn = journal.NextUsn;
  }
}

}  // namespace drawfind
