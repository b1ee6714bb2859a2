#include "drawfind/storage/database_store.h"

#include "drawfind/storage/ext_file.h"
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

}  // namespace

CDatabaseStore::CDatabaseStore(const std::u16string& folder)
    : m_database(folder + u"ntfsqs.db"),
      m_ext(folder + u"ext.db"),
      m_stagingDatabase(folder + u"ntfsqs_s.db"),
      m_stagingExt(folder + u"ext_s.db") {}

bool CDatabaseStore::PromoteStagingCopies() {
  if (!base::FileExists(m_stagingDatabase) || !base::FileExists(m_stagingExt)) return false;
  base::RemoveFile(m_database);
  base::RemoveFile(m_ext);
  return base::CopyFileNoOverwrite(m_stagingDatabase, m_database) &&
         base::CopyFileNoOverwrite(m_stagingExt, m_ext);
}

bool CDatabaseStore::Save(CDatabase& database, const CUtcHour& now, CSaveCounts* counts) {
  if (database.monitoringOff) return false;
  std::lock_guard<std::recursive_mutex> hold(database.lock());
  CWriteMgr image(&database.heap());
  if (!BuildDatabaseImage(database, now, &image, counts)) return false;
  base::RemoveFile(m_stagingExt);
  uint32_t error = 0;
  if (!image.Write(m_stagingDatabase, &error)) {
    base::RemoveFile(m_stagingDatabase);
    return false;
  }
  CWriteMgr extImage(&database.heap());
  if (!BuildExtImage(database.exts(), &extImage)) return false;
  if (!extImage.Write(m_stagingExt, &error)) {
    base::RemoveFile(m_stagingExt);
    database.ui()->ShowError(u"写入扩展名文件失败:" + DecimalText(error));
    return false;
  }
  return true;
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
  // as when ntfsqs.db cannot be opened. Only then is a missing ext.db worth a message.
  if (!base::FileExists(m_database)) return LoadOutcome::kRejected;
  if (!LoadExtTable(database)) return LoadOutcome::kRejected;
  return LoadDatabase(database, prompt);
}

}  // namespace drawfind
