#include "drawfind/journal/start_up.h"

namespace drawfind {

StartUpSource StartUpDatabase(CDatabase& database, const std::vector<VolumeCandidate>& candidates,
                              CDatabaseStore& store, CExpiryPrompt* prompt,
                              CJournalMonitor& monitor) {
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

}  // namespace drawfind
