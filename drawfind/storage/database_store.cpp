#include "drawfind/storage/database_store.h"

#include <new>
#include <vector>

#include "drawfind/storage/ext_file.h"
#include "drawfind/storage/pair_mark.h"
#include "shared/base/file.h"

namespace drawfind {

namespace {

// The whole file in one private-heap buffer; the reasons it could not be read go to the
// caller's messages.
class CWholeFile {
 public:
  enum class Failure { kNone, kOpen, kSize, kRead };

  CWholeFile(CPrivateHeap* heap, const std::u16string& path, uint64_t minimumSize) : m_heap(heap) {
    base::CFile file;
    if (!file.OpenForReading(path)) {
      Fail(Failure::kOpen, base::LastFileError().number);
      return;
    }
    int64_t size = file.Size();
    if (size < 0) {
      Fail(Failure::kSize, base::LastFileError().number);
      return;
    }
    // A file too short or too long to be ours is no system failure: the code stays 0.
    if (static_cast<uint64_t>(size) < minimumSize || size > 0xFFFFFFFF) {
      Fail(Failure::kSize, 0);
      return;
    }
    m_size = static_cast<size_t>(size);
    m_data = static_cast<uint8_t*>(m_heap->Allocate(m_size ? m_size : 1));
    if (!m_data) {
      Fail(Failure::kRead, 0);
    } else if (int64_t read = file.Read(m_data, size); read != size) {
      Fail(Failure::kRead, read < 0 ? base::LastFileError().number : 0);
    }
  }
  ~CWholeFile() { m_heap->Free(m_data); }
  CWholeFile(const CWholeFile&) = delete;
  CWholeFile& operator=(const CWholeFile&) = delete;

  Failure failure() const { return m_failure; }
  uint32_t error() const { return m_error; }
  const uint8_t* data() const { return m_data; }
  size_t size() const { return m_size; }

 private:
  void Fail(Failure failure, uint32_t error) {
    m_failure = failure;
    m_error = error;
  }

  CPrivateHeap* m_heap;
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
  uint32_t m_error = 0;
  Failure m_failure = Failure::kNone;
};

enum class CopyOutcome { kCopied, kMismatch, kFailed };

// Copies `from` into `to`'s replacement, left uncommitted, checking what it reads against the
// stamp the save wrote.
CopyOutcome CopyChecked(const std::u16string& from, const CContentStamp& wanted,
                        const std::u16string& to, base::CAtomicFile* out) {
  base::CFile in;
  if (!in.OpenForReading(from)) {
    return base::LastFileError().number == 2 ? CopyOutcome::kMismatch : CopyOutcome::kFailed;
  }
  if (!out->Begin(to)) return CopyOutcome::kFailed;
  CContentHasher hasher;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    int64_t got = in.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
    if (got < 0) return CopyOutcome::kFailed;
    if (got == 0) break;
    hasher.Add(buffer.data(), static_cast<size_t>(got));
    if (!out->Write(buffer.data(), got)) return CopyOutcome::kFailed;
  }
  return hasher.Stamp() == wanted ? CopyOutcome::kCopied : CopyOutcome::kMismatch;
}

}  // namespace

CDatabaseStore::CDatabaseStore(const std::u16string& folder)
    : m_database(folder + u"ntfsqs.db"),
      m_ext(folder + u"ext.db"),
      m_stagingDatabase(folder + u"ntfsqs_s.db"),
      m_stagingExt(folder + u"ext_s.db"),
      m_pairMark(folder + u"ntfsqs_s.ok") {}

bool CDatabaseStore::PromoteStagingCopies() {
  if (!base::FileExists(m_pairMark)) return false;
  std::string markBytes;
  CContentStamp wantedDatabase, wantedExt;
  if (!base::ReadWholeFile(m_pairMark, &markBytes, 4096)) return false;
  base::CAtomicFile database, ext;
  CopyOutcome copied = CopyOutcome::kFailed;
  if (!base::FileExists(m_stagingDatabase) || !base::FileExists(m_stagingExt)) {
    copied = CopyOutcome::kMismatch;
  } else if (ReadPairMark(markBytes, &wantedDatabase, &wantedExt)) {
    copied = CopyChecked(m_stagingDatabase, wantedDatabase, m_database, &database);
    if (copied == CopyOutcome::kCopied) {
      copied = CopyChecked(m_stagingExt, wantedExt, m_ext, &ext);
    }
  } else {
    copied = CopyOutcome::kMismatch;
  }
  // A pair that is not what its mark says will never be: the live files stay in use.
  if (copied == CopyOutcome::kMismatch) base::RemoveFile(m_pairMark);
  if (copied != CopyOutcome::kCopied) return false;
  if (!Step() || !database.Commit() || !Step()) return false;
  if (!ext.Commit()) {
    // A new database beside the old extension table must not load; the mark stays, so the
    // next start promotes the pair again.
    base::RemoveFile(m_database);
    return false;
  }
  if (!Step() || !base::RemoveFile(m_pairMark)) return false;
  if (Step()) base::RemoveFile(m_stagingDatabase);
  if (Step()) base::RemoveFile(m_stagingExt);
  return true;
}

bool CDatabaseStore::Save(CDatabase& database, const CUtcHour& now, CSaveCounts* counts) {
  // The layout of the saved folders keeps standard containers of a size that follows the
  // folder count: with no memory left for them the save fails, silently, as a write would.
  try {
    return SaveSteps(database, now, counts);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CDatabaseStore::SaveSteps(CDatabase& database, const CUtcHour& now, CSaveCounts* counts) {
  if (database.monitoringOff) return false;
  std::lock_guard<std::recursive_mutex> hold(database.lock());
  CWriteMgr image(&database.heap());
  CWriteMgr extImage(&database.heap());
  if (!BuildDatabaseImage(database, now, &image, counts) ||
      !BuildExtImage(database.exts(), &extImage)) {
    return false;
  }
  // From here until the new mark is written no staging pair counts.
  if (!Step() || (base::FileExists(m_pairMark) && !base::RemoveFile(m_pairMark))) return false;
  CContentStamp databaseStamp, extStamp;
  uint32_t error = 0;
  if (!Step() || !image.Write(m_stagingDatabase, &error, &databaseStamp) || !Step()) return false;
  if (!extImage.Write(m_stagingExt, &error, &extStamp)) {
    database.ui()->ShowError(u"写入扩展名文件失败:" + DecimalText(error));
    return false;
  }
  return Step() && base::WriteFileAtomically(m_pairMark, MakePairMark(databaseStamp, extStamp));
}

bool CDatabaseStore::LoadExtTable(CDatabase& database) {
  CWholeFile file(&database.heap(), m_ext, 0);
  if (file.failure() != CWholeFile::Failure::kNone) {
    database.ui()->ShowError(u"读扩展名文件失败:" + DecimalText(file.error()));
    return false;
  }
  return LoadExtImage(file.data(), file.size(), database.exts());
}

LoadOutcome CDatabaseStore::LoadDatabase(CDatabase& database, CExpiryPrompt* prompt) {
  database.ui()->ShowStatus(u"正在加载数据库...");
  CWholeFile file(&database.heap(), m_database, kDatabaseMinimumSize);
  switch (file.failure()) {
    case CWholeFile::Failure::kOpen:
      return LoadOutcome::kRejected;
    case CWholeFile::Failure::kSize:
      database.ui()->ShowError(u"获取文件大小失败:" + DecimalText(file.error()));
      return LoadOutcome::kRejected;
    case CWholeFile::Failure::kRead:
      database.ui()->ShowError(u"读文件失败:" + DecimalText(file.error()));
      return LoadOutcome::kRejected;
    case CWholeFile::Failure::kNone:
      break;
  }
  return LoadDatabaseImage(file.data(), file.size(), database, prompt);
}

LoadOutcome CDatabaseStore::Load(CDatabase& database, CExpiryPrompt* prompt) {
  // No stored database (the first start) is no error: the volumes are scanned without a word,
  // as when ntfsqs.db cannot be opened. Only then is a missing ext.db worth a message. A
  // promotion still pending (its mark is there) may have replaced one live file and not the
  // other: the volumes are scanned rather than the two loaded.
  if (!base::FileExists(m_database) || base::FileExists(m_pairMark)) return LoadOutcome::kRejected;
  if (!LoadExtTable(database)) return LoadOutcome::kRejected;
  return LoadDatabase(database, prompt);
}

}  // namespace drawfind
