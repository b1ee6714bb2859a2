// The database files of the program folder: ntfsqs.db and ext.db, read at start, and their
// staging copies ntfsqs_s.db and ext_s.db, written while the program runs and promoted to the
// live files at the next start, so that a program ending while it writes never damages the
// live files.
#pragma once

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

  // At program start: when both staging copies exist, the live files are deleted and replaced
  // by copies of them (the staging copies stay). True when it promoted.
  bool PromoteStagingCopies();

  // Writes ntfsqs_s.db and then ext_s.db, holding the database lock throughout. ext_s.db is
  // removed first, so that an interrupted or failed save never leaves a pair that the next
  // start would promote. Nothing is saved while monitoring is off for the run. A failed
  // ntfsqs_s.db write is silent; a failed ext_s.db write shows "写入扩展名文件失败:%d".
  bool Save(CDatabase& database, const CUtcHour& now, CSaveCounts* counts);
  bool Save(CDatabase& database) {
    CSaveCounts counts;
    return Save(database, CurrentUtcHour(), &counts);
  }

  // The start-up load: ext.db first (the records' extension ids are checked against it), then
  // ntfsqs.db. Anything but kLoaded means the caller builds the extension table from scratch
  // and scans (after kOutOfMemory into a new database: the records were partly added).
  LoadOutcome Load(CDatabase& database, CExpiryPrompt* prompt);
  // The two steps on their own.
  bool LoadExtTable(CDatabase& database);
  LoadOutcome LoadDatabase(CDatabase& database, CExpiryPrompt* prompt);

 private:
  std::u16string m_database;
  std::u16string m_ext;
  std::u16string m_stagingDatabase;
  std::u16string m_stagingExt;
};

}  // namespace drawfind
