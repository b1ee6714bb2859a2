/*
 * Follows each volume's change journal and hands what it reads to the CJournalApplier. CatchUp
 * reads every followed volume on the calling thread until a read makes no progress. Poll starts
 * one reader thread per followed, idle volume, and each reader waits a random delay, reads once
 * and applies the records under the database lock. Poll claims a slot's monitorBusy flag and the
 * reader clears it as its last step, so a slot never has two readers. A failed read shows two
 * messages and stops that volume being followed.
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
    : database_(database), applier_(database, view), random_(std::random_device{}()) {}

CJournalMonitor::~CJournalMonitor() {
  {
    // Set under the mutex so that a reader between its predicate check and its wait cannot miss
    // the notify.
    std::lock_guard<std::mutex> hold(stopMutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  // Readers already past their wait finish reading and applying before the join returns.
  JoinReaders();
}

void CJournalMonitor::SetReaderDelay(uint32_t minimumMs, uint32_t spreadMs) {
  // With 1000 and 1000, readers wait 1000 to 1999 ms; a spread of 0 gives exactly the minimum.
  delayMinimumMs_ = minimumMs;
  delaySpreadMs_ = spreadMs;
}

bool CJournalMonitor::Read(uint32_t slot, uint8_t* buffer, uint32_t* returned, uint32_t* error) {
  CVolumeSlot& s = database_->slot(slot);
  // Reads the slot's journal from its next USN, asking only for the reasons in kJournalReasonMask.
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
  database_->ui()->ShowStatus(u"正在更新数据库...");
  bool complete = true;
  uint8_t buffer[kJournalBufferSize];
  for (uint32_t slot = 0; slot < kVolumeSlots; ++slot) {
    CVolumeSlot& s = database_->slot(slot);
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
      if (!applier_.ApplyBuffer(slot, buffer, returned, &next)) break;
      // A journal that does not move forward would keep the start-up here for ever.
      bool more = returned > 8 && next > s.nextUsn;
      // nextUsn only moves forward. When returned is 8, only the USN came back, so more is false
      // and the loop ends even if next advanced.
      if (next > s.nextUsn) s.nextUsn = next;
      if (!more) break;
    }
  }
  return complete;
}

void CJournalMonitor::Poll() {
  // With monitoring off no reader starts and the busy flags stay as they are.
  if (database_->monitoringOff) return;
  for (uint32_t slot = 0; slot < kVolumeSlots; ++slot) {
    CVolumeSlot& s = database_->slot(slot);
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
    if (readers_[slot].joinable()) readers_[slot].join();
    // A spread of 0 skips the modulo, which would divide by zero.
    uint32_t delay = delayMinimumMs_ + (delaySpreadMs_ ? random_() % delaySpreadMs_ : 0);
    // The join above is needed: assigning to a joinable std::thread terminates the program.
    readers_[slot] = std::thread(&CJournalMonitor::RunReader, this, slot, delay);
  }
}

void CJournalMonitor::JoinReaders() {
  for (std::thread& reader : readers_) {
    if (reader.joinable()) reader.join();
  }
}

void CJournalMonitor::RunReader(uint32_t slot, uint32_t delayMs) {
  CVolumeSlot& s = database_->slot(slot);
  {
    std::unique_lock<std::mutex> hold(stopMutex_);
    // Ends early only when stopping is set; otherwise it waits the whole delay.
    stopSignal_.wait_for(hold, std::chrono::milliseconds(delayMs), [&] { return stopping_; });
    if (stopping_) {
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
    std::lock_guard<std::recursive_mutex> hold(database_->lock());
    int64_t next;
    // A failed apply leaves nextUsn unchanged, so the same range is read next time.
    if (applier_.ApplyBuffer(slot, buffer, returned, &next) && next > s.nextUsn) {
      s.nextUsn = next;
    }
  }
  // The last step, after which Poll may join this thread and start another.
  s.monitorBusy = false;
}

void CJournalMonitor::ReportFailure(uint32_t slot, uint32_t error) {
  // The message boxes wait for the person: no lock is held while they show.
  CUserInterface* ui = database_->ui();
  // Names the volume by letter from its slot, with 0 as A, and adds the error number.
  ui->ShowError(std::u16string(1, static_cast<char16_t>(u'A' + slot)) +
                u" 线程 FSCTL_READ_USN_JOURNAL 错误" + DecimalText(error));
  ui->ShowError(JournalErrorName(error));
  std::lock_guard<std::recursive_mutex> hold(database_->lock());
  // Under the database lock, because recreation rewrites the slot's journal fields.
  if (error == kErrorJournalDeleteInProgress) RecreateJournal(slot);
  // Cleared even after a recreation, so neither Poll nor CatchUp reads this volume again in this
  // run.
  database_->slot(slot).journalOpen = false;
}

void CJournalMonitor::RecreateJournal(uint32_t slot) {
  CVolumeSlot& s = database_->slot(slot);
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
