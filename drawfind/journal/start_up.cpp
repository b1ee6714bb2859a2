#include "drawfind/journal/start_up.h"

#include <new>

namespace drawfind {

namespace {

StartUpSource LoadOrScan(CDatabase& database, const std::vector<VolumeCandidate>& candidates,
                         CDatabaseStore& store, CExpiryPrompt* prompt, CJournalMonitor& monitor) {
  database.ui()->ShowStatus(u"初始化...");
  database.OpenVolumes(candidates);
  StartUpSource source = StartUpSource::kLoaded;
  switch (store.Load(database, prompt)) {
    case LoadOutcome::kLoaded:
      if (!database.monitoringOff) monitor.CatchUp();
      break;
    case LoadOutcome::kOutOfMemory:
      return StartUpSource::kFailed;
    case LoadOutcome::kRejected:
    case LoadOutcome::kRebuild:
      // Nothing was added to the lists; the extension table starts again.
      if (!database.exts().BuildFromScratch() || !database.Scan()) return StartUpSource::kFailed;
      source = StartUpSource::kScanned;
      break;
  }
  database.ready = true;
  if (!database.monitoringOff) {
    for (uint32_t slot = 0; slot < kVolumeSlots; ++slot) {
      if (database.slot(slot).device) database.slot(slot).monitorBusy = false;
    }
  }
  return source;
}

}  // namespace

StartUpSource StartUpDatabase(CDatabase& database, const std::vector<VolumeCandidate>& candidates,
                              CDatabaseStore& store, CExpiryPrompt* prompt,
                              CJournalMonitor& monitor) {
  // The loader's checks keep standard containers of a size that follows the volumes'; in a
  // 32-bit program they may find no memory. The start-up then fails as a whole, as when the
  // private heap runs out, instead of ending the resident program.
  try {
    return LoadOrScan(database, candidates, store, prompt, monitor);
  } catch (const std::bad_alloc&) {
    return StartUpSource::kFailed;
  }
}

}  // namespace drawfind
