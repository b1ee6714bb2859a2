// The database files of the program folder: ntfsqs.db and ext.db, read at start, and their
// staging copies ntfsqs_s.db and ext_s.db, written while the program runs and promoted to the
// live files at the next start. A save may be cut short at any point (a crash, a full disk, the
// program ended): every file is replaced whole (base::CAtomicFile: written, flushed, renamed
// into place), and the pair counts only once the mark "ntfsqs_s.ok" names both copies' sizes
// and hashes, so the next start finds either the old or the new database, never a damaged one.
#pragma once

#include <functional>
#include <string>

#include "drawfind/database/database.h"
#include "drawfind/storage/database_file.h"

namespace drawfind {

class CDatabaseStore {
 public:
  // The files in `folder`, which ends with its separator (the program passes
  // base::ExecutableFolder()).
  explicit CDatabaseStore(const std::u16string& folder);

  const std::u16string& DatabasePath() const { return m_database; }
  const std::u16string& ExtPath() const { return m_ext; }
  const std::u16string& StagingDatabasePath() const { return m_stagingDatabase; }
  const std::u16string& StagingExtPath() const { return m_stagingExt; }

  const std::u16string& PairMarkPath() const { return m_pairMark; }

  // At program start: when the mark and both staging copies exist and the copies match the
  // mark, each live file is replaced by a copy of its staging copy (checked as it is read),
  // then the mark and the staging copies are removed. True when it promoted. A pair that does
  // not match its mark is not promoted and its mark goes; a promotion cut short keeps the mark,
  // so that the next start promotes the pair again.
  bool PromoteStagingCopies();

  // Holding the database lock throughout: removes the mark, writes ntfsqs_s.db and then
  // ext_s.db, then the mark. Nothing is saved while monitoring is off for the run. A failed
  // ntfsqs_s.db write is silent; a failed ext_s.db write shows "写入扩展名文件失败:%d".
  bool Save(CDatabase& database, const CUtcHour& now, CSaveCounts* counts);
  bool Save(CDatabase& database) {
    CSaveCounts counts;
    return Save(database, CurrentUtcHour(), &counts);
  }

  // The start-up load: ext.db first (the records' extension ids are checked against it), then
  // ntfsqs.db. Anything but kLoaded means the caller builds the extension table from scratch
  // and scans (after kOutOfMemory into a new database: the records were partly added). While a
  // promotion is pending (its mark is still there), the live files may be one old and one new:
  // they are not loaded.
  LoadOutcome Load(CDatabase& database, CExpiryPrompt* prompt);
  // The two steps on their own.
  bool LoadExtTable(CDatabase& database);
  LoadOutcome LoadDatabase(CDatabase& database, CExpiryPrompt* prompt);

  // Test seam: asked before each file operation of a save or a promotion; false stops the
  // operation right there, as if the program had ended.
  void SetStepHookForTesting(std::function<bool()> hook) { m_stepHook = std::move(hook); }

 private:
  bool Step() const { return !m_stepHook || m_stepHook(); }
  bool SaveSteps(CDatabase& database, const CUtcHour& now, CSaveCounts* counts);

  std::u16string m_database;
  std::u16string m_ext;
  std::u16string m_stagingDatabase;
  std::u16string m_stagingExt;
  std::u16string m_pairMark;
  std::function<bool()> m_stepHook;
};

}  // namespace drawfind
