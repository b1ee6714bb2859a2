/*
 * Reads and writes the stored database (ntfsqs.db) and extension table (ext.db) in one folder,
 * each with a staging copy (ntfsqs_s.db, ext_s.db). Save builds both images under the database
 * lock and writes only the staging names. PromoteStagingCopies then replaces the main files with
 * those copies. Load fills the extension table first, because LoadDatabaseImage checks every
 * stored extension id against it, and CWholeFile reads each file whole into the database's private
 * heap.
 */
#include "drawfind/storage/database_store.h"

#include "drawfind/storage/ext_file.h"

namespace drawfind {

namespace {

// The whole file in one private-heap buffer; the reasons it could not be read go to the
// caller's messages.
class CWholeFile {
 public:
  enum class Failure { kNone, kOpen, kSize, kRead };

  // Stops at the first failing step and records it in failure_. Sizes above 0xFFFFFFFF are refused
  // because Read takes a 32-bit count. An empty file still asks for one byte, so a null allocation
  // means out of memory (kRead).
  CWholeFile(CPrivateHeap* heap, const std::u16string& path, uint64_t minimumSize) : heap_(heap) {
    std::unique_ptr<CStoredFile> file = CStoredFile::OpenForReading(path, &error_);
    if (!file) {
      failure_ = Failure::kOpen;
      return;
    }
    uint64_t size = 0;
    if (!file->Size(&size, &error_) || size < minimumSize || size > 0xFFFFFFFFu) {
      failure_ = Failure::kSize;
      return;
    }
    size_ = static_cast<size_t>(size);
    data_ = static_cast<uint8_t*>(heap_->Allocate(size_ ? size_ : 1));
    uint32_t done = 0;
    // A short read (done below size_) is also kRead.
    if (!data_ || !file->Read(data_, static_cast<uint32_t>(size_), &done, &error_) ||
        done != size_) {
      failure_ = Failure::kRead;
    }
  }
  ~CWholeFile() { heap_->Free(data_); }
  CWholeFile(const CWholeFile&) = delete;
  CWholeFile& operator=(const CWholeFile&) = delete;

  Failure failure() const { return failure_; }
  uint32_t error() const { return error_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  CPrivateHeap* heap_;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  uint32_t error_ = 0;
  Failure failure_ = Failure::kNone;
};

}  // namespace

CDatabaseStore::CDatabaseStore(const std::u16string& folder)
    : database_(folder + u"ntfsqs.db"),
      ext_(folder + u"ext.db"),
      stagingDatabase_(folder + u"ntfsqs_s.db"),
      stagingExt_(folder + u"ext_s.db") {}

// Nothing changes unless both staging copies exist. The main files are removed before copying, so
// a failed copy returns false with that main file gone.
bool CDatabaseStore::PromoteStagingCopies() {
  if (!StoredFileExists(stagingDatabase_) || !StoredFileExists(stagingExt_)) return false;
  RemoveStoredFile(database_);
  RemoveStoredFile(ext_);
  return CopyStoredFile(stagingDatabase_, database_) && CopyStoredFile(stagingExt_, ext_);
}

bool CDatabaseStore::Save(CDatabase& database, const CUtcHour& now, CSaveCounts* counts) {
  // Monitoring is off after the No answer at the expiry prompt; no save is made then.
  if (database.monitoringOff) return false;
  std::lock_guard<std::recursive_mutex> hold(database.lock());
  CWriteMgr image(&database.heap());
  if (!BuildDatabaseImage(database, now, &image, counts)) return false;
  // The old ext_s.db goes first. If the extension image later fails, the staging pair stays
  // incomplete and PromoteStagingCopies refuses it.
  RemoveStoredFile(stagingExt_);
  uint32_t error = 0;
  if (!image.Write(stagingDatabase_, &error)) {
    RemoveStoredFile(stagingDatabase_);
    return false;
  }
  CWriteMgr extImage(&database.heap());
  if (!BuildExtImage(database.exts(), &extImage)) return false;
  if (!extImage.Write(stagingExt_, &error)) {
    RemoveStoredFile(stagingExt_);
    database.ui()->ShowError(u"写入扩展名文件失败:" + DecimalText(error));
    return false;
  }
  return true;
}

bool CDatabaseStore::LoadExtTable(CDatabase& database) {
  // A minimum of 0 lets an empty ext.db through to LoadExtImage.
  CWholeFile file(&database.heap(), ext_, 0);
  if (file.failure() != CWholeFile::Failure::kNone) {
    database.ui()->ShowError(u"读扩展名文件失败:" + DecimalText(file.error()));
    return false;
  }
  return LoadExtImage(file.data(), file.size(), database.exts());
}

LoadOutcome CDatabaseStore::LoadDatabase(CDatabase& database, CExpiryPrompt* prompt) {
  database.ui()->ShowStatus(u"正在加载数据库...");
  // Files under 70 bytes, the fixed header plus 26 volume entries, fail as kSize.
  CWholeFile file(&database.heap(), database_, kDatabaseMinimumSize);
  switch (file.failure()) {
    // An unopenable database is rejected without a message, so the volumes are scanned as on a
    // first start.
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
  if (!StoredFileExists(database_)) return LoadOutcome::kRejected;
  if (!LoadExtTable(database)) return LoadOutcome::kRejected;
  return LoadDatabase(database, prompt);
}

}  // namespace drawfind
