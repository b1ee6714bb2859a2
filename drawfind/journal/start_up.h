// The start-up thread's work on the database when stored files may be there: open the volumes,
// load ntfsqs.db and ext.db or else scan, catch up from the journals, mark the database ready
// and let journal readers start, unless the person chose to keep an expired database.
#pragma once

#include <vector>

#include "drawfind/database/database.h"
#include "drawfind/journal/journal_monitor.h"
#include "drawfind/storage/database_store.h"

namespace drawfind {

enum class StartUpSource { kLoaded, kScanned, kFailed };

// A failed catch-up keeps the loaded database: the volume whose journal could not be read is
// no longer followed, and a later save marks it out of date. kFailed only when memory ran out.
// The caller runs the current search afterwards.
StartUpSource StartUpDatabase(CDatabase& database, const std::vector<VolumeCandidate>& candidates,
                              CDatabaseStore& store, CExpiryPrompt* prompt,
                              CJournalMonitor& monitor);

}  // namespace drawfind
