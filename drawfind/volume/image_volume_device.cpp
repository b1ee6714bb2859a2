/*
 * Serves volume control codes and sector reads from an NTFS image, held as a file or in memory, so
 * it can be scanned like a live volume. Each Control or Read takes the device mutex, reopens the
 * image if its file stamp changed, then dispatches to a handler that fills the caller's buffer in
 * the driver's layout. Enumeration and file records come from CNtfsImage. The USN journal is a
 * CUsnJournal kept in a sidecar beside the image, reloaded when its stamp changes and synced by
 * diffing the image's entries against its snapshot before each journal request.
 */
#include "drawfind/volume/image_volume_device.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "drawfind/volume/byte_source.h"
#include "drawfind/volume/ntfs_image.h"
#include "drawfind/volume/usn_journal.h"
#include "drawfind/volume/volume_setting.h"
#include "shared/base/file.h"

namespace drawfind {
namespace {

// Reported as MaxUsn in every successful journal query.
constexpr int64_t kMaxUsn = 0x7FFFFFFFFFFF0000;
constexpr uint32_t kBufferPrefix = 8;  // next reference / next USN ahead of the records

// Now as a Windows FILETIME (100-ns units since 1601).
int64_t FileTimeNow() {
  auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // 116444736000000000 is the count of 100-ns units from 1601 to 1970, so a clock at the Unix
  // epoch gives exactly that value.
  return since1970.count() / 100 + 116444736000000000;
}

// Stores the error and returns false, so a handler can end with return Fail(...).
bool Fail(uint32_t code, uint32_t* error) {
  *error = code;
  return false;
}

// Holds at most one mapped image at a time. Control and Read run under m_mutex, so the image,
// journal and stamps do not change under a running handler.
class CImageVolumeDevice : public CVolumeDevice {
 public:
  // An image file with its journal sidecar beside it.
  explicit CImageVolumeDevice(std::u16string imagePath)
      : m_imagePath(std::move(imagePath)), m_sidecarPath(m_imagePath + u".usnjrnl") {}
  // An image held in memory; its journal lives only as long as the device.
  CImageVolumeDevice() = default;

  // The stamp is taken before the image is read, so that a change made while reading it is
  // seen by the next call; it is kept only when the image could be mapped.
  bool OpenFile(uint32_t* error) {
    CFileStamp stamp;
    // A missing or unstatable image is reported as file not found.
    if (!GetFileStamp(m_imagePath, &stamp)) return Fail(kErrorFileNotFound, error);
    std::unique_ptr<CByteSource> file = OpenFileByteSource(m_imagePath, error);
    // On failure m_openedStamp keeps its old value, so the next call tries to reopen again.
    if (!file || !OpenImage(std::move(file), error)) return false;
    m_openedStamp = stamp;
    return true;
  }

  bool OpenImage(std::unique_ptr<CByteSource> bytes, uint32_t* error) {
    auto image = std::make_unique<CNtfsImage>();
    // The previous image is replaced only after the new one opened.
    if (!image->Open(std::move(bytes), error)) return false;
    m_image = std::move(image);
    return true;
  }

  bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
               uint32_t* bytesReturned, uint32_t* error) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t returned = 0;
    uint32_t unused = 0;
    // A null error pointer is allowed here; failures then write into a local.
    if (!error) error = &unused;
    bool done = false;
    // Null buffers with a non-zero size are rejected before the image is even checked.
    if ((inSize > 0 && !in) || (outSize > 0 && !out)) {
      done = Fail(kErrorInvalidParameter, error);
    } else if (!RefreshImage(error)) {
      done = false;
    } else if (code == kFsctlGetNtfsVolumeData) {
      done = GetVolumeData(out, outSize, &returned, error);
    } else if (code == kFsctlGetNtfsFileRecord) {
      done = GetFileRecord(in, inSize, out, outSize, &returned, error);
    } else if (code == kFsctlEnumUsnData) {
      done = EnumUsnData(in, inSize, out, outSize, &returned, error);
    } else if (code == kFsctlQueryUsnJournal) {
      done = QueryJournal(out, outSize, &returned, error);
    } else if (code == kFsctlCreateUsnJournal) {
      done = CreateJournal(in, inSize, error);
    } else if (code == kFsctlDeleteUsnJournal) {
      done = DeleteJournal(in, inSize, error);
    } else if (code == kFsctlReadUsnJournal) {
      done = ReadJournal(in, inSize, out, outSize, &returned, error);
    } else {
      // Unknown control codes fail with invalid function.
      done = Fail(kErrorInvalidFunction, error);
    }
    // On failure *bytesReturned is 0, even when a handler wrote into out, as QueryJournal does
    // during a deletion.
    if (bytesReturned) *bytesReturned = done ? returned : 0;
    return done;
  }

  bool Read(uint64_t offset, void* buffer, uint32_t size, uint32_t* error) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Refreshed first, since the sector size comes from the current image.
    if (!RefreshImage(error)) return false;
    uint32_t sector = m_image->Geometry().bytesPerSector;
    // Offset and size must be whole sectors. With 512-byte sectors, offset 1024 with size 4096
    // passes, while offset 100 fails with invalid parameter.
    if (offset % sector != 0 || size % sector != 0 || (size > 0 && !buffer)) {
      return Fail(kErrorInvalidParameter, error);
    }
    // Reads past the volume's end report end of file.
    if (!m_image->ReadVolume(offset, buffer, size)) return Fail(kErrorHandleEof, error);
    return true;
  }

 private:
  // Reopens the image when its file changed since it was mapped (the $MFT may have grown).
  bool RefreshImage(uint32_t* error) {
    // Memory images have no path and are never reopened.
    if (m_imagePath.empty()) return true;
    CFileStamp stamp;
    if (!GetFileStamp(m_imagePath, &stamp)) return Fail(kErrorFileNotFound, error);
    if (stamp == m_openedStamp) return true;
    return OpenFile(error);
  }

  bool GetVolumeData(void* out, uint32_t outSize, uint32_t* returned, uint32_t* error) {
    // Too small a buffer fails without writing anything.
    if (outSize < sizeof(NTFS_VOLUME_DATA_BUFFER)) return Fail(kErrorInsufficientBuffer, error);
    const CNtfsGeometry& g = m_image->Geometry();
    NTFS_VOLUME_DATA_BUFFER data = {};
    data.VolumeSerialNumber = static_cast<int64_t>(g.serialNumber);
    data.NumberSectors = static_cast<int64_t>(g.totalSectors);
    data.TotalClusters = static_cast<int64_t>(g.totalClusters);
    data.FreeClusters = static_cast<int64_t>(m_image->CountFreeClusters());
    data.BytesPerSector = g.bytesPerSector;
    data.BytesPerCluster = g.bytesPerCluster;
    data.BytesPerFileRecordSegment = g.bytesPerRecord;
    // Integer division: 1024-byte records on 4096-byte clusters give 0 here, and 4096-byte records
    // give 1.
    data.ClustersPerFileRecordSegment = g.bytesPerRecord / g.bytesPerCluster;
    data.MftValidDataLength = static_cast<int64_t>(m_image->MftValidDataLength());
    data.MftStartLcn = static_cast<int64_t>(g.mftLcn);
    data.Mft2StartLcn = static_cast<int64_t>(g.mftMirrorLcn);
    // The MFT zone is reported as the MFT's own clusters, from its start cluster to start plus its
    // length in clusters.
    data.MftZoneStart = static_cast<int64_t>(g.mftLcn);
    data.MftZoneEnd = static_cast<int64_t>(g.mftLcn + m_image->MftClusters());
    std::memcpy(out, &data, sizeof(data));
    *returned = sizeof(data);
    return true;
  }

  // The driver answers with the in-use record at or below the number asked for.
  bool GetFileRecord(const void* in, uint32_t inSize, void* out, uint32_t outSize,
                     uint32_t* returned, uint32_t* error) {
    if (inSize < sizeof(NTFS_FILE_RECORD_INPUT_BUFFER)) return Fail(kErrorInvalidParameter, error);
    uint32_t recordBytes = m_image->Geometry().bytesPerRecord;
    // The answer is the output header followed by the whole record, so the buffer must hold both.
    if (outSize < kFileRecordOutputHeader + recordBytes) {
      return Fail(kErrorInsufficientBuffer, error);
    }
    NTFS_FILE_RECORD_INPUT_BUFFER request;
    std::memcpy(&request, in, sizeof(request));
    // The high 16 bits hold the sequence number. The mask leaves the record number, and a number
    // past the table is clamped to its last record.
    uint64_t n = static_cast<uint64_t>(request.FileReferenceNumber) & kFileReferenceRecordMask;
    n = std::min(n, m_image->RecordCount() - 1);
    std::vector<uint8_t> record;
    for (;; --n) {
      // In the NTFS file record header, 0x16 is the flags field and 0x10 the sequence number.
      // Unreadable records and records not in use are passed over going down. Reaching record 0
      // without a hit ends in file not found.
      if (m_image->ReadRecord(n, &record) && (record[0x16] & kRecordInUse)) break;
      if (n == 0) return Fail(kErrorFileNotFound, error);
    }
    uint16_t sequence;
    std::memcpy(&sequence, record.data() + 0x10, 2);
    auto* bytes = static_cast<uint8_t*>(out);
    // The reference carries the found record's own sequence: record 5 with sequence 5 becomes
    // 0x0005000000000005, so a caller can tell when a lower record was given.
    int64_t reference = static_cast<int64_t>(n | (static_cast<uint64_t>(sequence) << 48));
    std::memcpy(bytes, &reference, 8);
    std::memcpy(bytes + 8, &recordBytes, 4);
    std::memcpy(bytes + kFileRecordOutputHeader, record.data(), recordBytes);
    *returned = kFileRecordOutputHeader + recordBytes;
    return true;
  }

  // Writes one USN_RECORD_V2 for entry at out.
  static void PutRecord(const CFileEntry& entry, int64_t usn, uint8_t* out) {
    // Names are UTF-16 at two bytes per unit, so "a.txt" gives 10 name bytes.
    uint32_t nameBytes = static_cast<uint32_t>(entry.name.size() * 2);
    USN_RECORD_V2 head = {};
    head.RecordLength = UsnRecordLength(nameBytes);
    head.MajorVersion = 2;
    head.FileReferenceNumber = entry.recordNumber | (static_cast<uint64_t>(entry.sequence) << 48);
    head.ParentFileReferenceNumber = entry.parentReference;
    head.Usn = usn;
    head.SecurityId = entry.securityId;
    head.FileAttributes = entry.attributes;
    head.FileNameLength = static_cast<uint16_t>(nameBytes);
    head.FileNameOffset = kUsnRecordNameOffset;
    // The whole record is zeroed first, so any bytes past the name, up to RecordLength, are zero.
    std::memset(out, 0, head.RecordLength);
    std::memcpy(out, &head, kUsnRecordNameOffset);
    std::memcpy(out + kUsnRecordNameOffset, entry.name.data(), nameBytes);
  }

  // One record per in-use file from the start reference on, in record number order. The USN
  // of every file is 0: the $STANDARD_INFORMATION USNs of an image belong to a journal this
  // device does not keep, and would otherwise fall outside the caller's USN range.
  bool EnumUsnData(const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned,
                   uint32_t* error) {
    if (inSize < sizeof(MFT_ENUM_DATA)) return Fail(kErrorInvalidParameter, error);
    if (outSize < kBufferPrefix) return Fail(kErrorInsufficientBuffer, error);
    MFT_ENUM_DATA request;
    std::memcpy(&request, in, sizeof(request));
    constexpr int64_t kFileUsn = 0;
    // With every USN fixed at 0, a range that excludes 0 has nothing to return, as at the end of
    // the table.
    if (request.LowUsn > kFileUsn || request.HighUsn < kFileUsn)
      return Fail(kErrorHandleEof, error);
    auto* bytes = static_cast<uint8_t*>(out);
    uint32_t used = kBufferPrefix;
    // The sequence bits of the start reference are ignored.
    uint64_t n = request.StartFileReferenceNumber & kFileReferenceRecordMask;
    bool any = false;
    CFileEntry entry;
    for (; n < m_image->RecordCount(); ++n) {
      // Records with no entry are skipped without taking space.
      if (!m_image->ReadFileEntry(n, &entry)) continue;
      uint32_t length = UsnRecordLength(static_cast<uint32_t>(entry.name.size() * 2));
      // A record that does not fit ends the batch. Only when the first one does not fit is the
      // buffer reported too small.
      if (length > outSize - used) {
        if (!any) return Fail(kErrorInsufficientBuffer, error);
        break;
      }
      PutRecord(entry, kFileUsn, bytes + used);
      used += length;
      any = true;
    }
    // Nothing from the start on means end of file, which ends a caller's enumeration loop.
    if (!any) return Fail(kErrorHandleEof, error);
    // The prefix holds n, the first record number not returned, or the record count at the end, so
    // the next call starts there. If records 64 to 120 fit and 121 does not, the prefix is 121; it
    // carries no sequence number.
    std::memcpy(bytes, &n, 8);
    *returned = used;
    return true;
  }

  // Every entry in record order; this is the input for journal snapshots and diffs.
  std::vector<CFileEntry> ListEntries() {
    std::vector<CFileEntry> entries;
    CFileEntry entry;
    for (uint64_t n = 0; n < m_image->RecordCount(); ++n) {
      if (m_image->ReadFileEntry(n, &entry)) entries.push_back(entry);
    }
    return entries;
  }

  // Picks up the sidecar when another device (or process) wrote it since we last did.
  void LoadJournal() {
    // A memory image keeps its journal in memory only.
    if (m_sidecarPath.empty()) return;
    CFileStamp stamp;
    bool exists = GetFileStamp(m_sidecarPath, &stamp);
    // The sidecar is read again only the first time, or after it appeared, vanished or got a new
    // stamp.
    if (m_journalLoaded && exists == m_sidecarExists && stamp == m_sidecarStamp) return;
    std::string bytes;
    // A missing, unreadable or damaged sidecar yields a fresh CUsnJournal.
    if (!exists || !base::ReadWholeFile(m_sidecarPath, &bytes) || !m_journal.Deserialize(bytes)) {
      m_journal = CUsnJournal();
    }
    m_journalLoaded = true;
    m_sidecarExists = exists;
    m_sidecarStamp = stamp;
  }

  void SaveJournal() {
    if (m_sidecarPath.empty()) return;
    base::WriteFileAtomically(m_sidecarPath, m_journal.Serialize());
    // Recording the stamp of our own write keeps LoadJournal from reading it back. If no file is
    // there afterwards, the sidecar is marked absent.
    m_sidecarExists = GetFileStamp(m_sidecarPath, &m_sidecarStamp);
  }

  // Brings the active journal up to the image: the records for what changed since it looked.
  void SyncJournal() {
    LoadJournal();
    // Only an active journal records changes.
    if (m_journal.GetState() != CUsnJournal::State::kActive) return;
    // Nothing to do when the snapshot already belongs to the image as currently opened.
    if (m_journal.HasSnapshot() && m_openedStamp == m_journal.ImageStamp()) return;
    if (m_journal.HasSnapshot()) {
      // Diffs the current entries against the snapshot, timestamped now, and passes the stamp they
      // were read under.
      m_journal.RecordChanges(ListEntries(), m_openedStamp, FileTimeNow());
    } else {
      m_journal.TakeSnapshot(ListEntries(), m_openedStamp);
    }
    // Saved after each change, so other devices on the same image pick it up through the sidecar.
    SaveJournal();
  }

  // Any state other than none or deleting counts as usable.
  bool JournalUsable(uint32_t* error) {
    if (m_journal.GetState() == CUsnJournal::State::kNone) {
      return Fail(kErrorJournalNotActive, error);
    }
    if (m_journal.GetState() == CUsnJournal::State::kDeleting) {
      return Fail(kErrorJournalDeleteInProgress, error);
    }
    return true;
  }

  bool QueryJournal(void* out, uint32_t outSize, uint32_t* returned, uint32_t* error) {
    if (outSize < sizeof(USN_JOURNAL_DATA)) return Fail(kErrorInsufficientBuffer, error);
    // Synced first, so NextUsn includes changes made to the image since the last call.
    SyncJournal();
    USN_JOURNAL_DATA data = {};
    data.UsnJournalID = m_journal.Id();
    if (!JournalUsable(error)) {
      // A deletion in progress still names its journal, which the caller deletes by id.
      if (m_journal.GetState() == CUsnJournal::State::kDeleting)
        std::memcpy(out, &data, sizeof(data));
      return false;
    }
    data.FirstUsn = m_journal.FirstUsn();
    data.NextUsn = m_journal.NextUsn();
    // Records before FirstUsn are never kept, so the lowest valid USN equals it.
    data.LowestValidUsn = m_journal.FirstUsn();
    data.MaxUsn = kMaxUsn;
    data.MaximumSize = m_journal.MaximumSize();
    data.AllocationDelta = m_journal.AllocationDelta();
    std::memcpy(out, &data, sizeof(data));
    *returned = sizeof(data);
    return true;
  }

  bool CreateJournal(const void* in, uint32_t inSize, uint32_t* error) {
    if (inSize < sizeof(CREATE_USN_JOURNAL_DATA)) return Fail(kErrorInvalidParameter, error);
    SyncJournal();
    // Create is refused while a deletion is pending.
    if (m_journal.GetState() == CUsnJournal::State::kDeleting) {
      return Fail(kErrorJournalDeleteInProgress, error);
    }
    CREATE_USN_JOURNAL_DATA request;
    std::memcpy(&request, in, sizeof(request));
    // An active journal goes through Create again but keeps its snapshot. Only a fresh journal
    // takes the current image as its starting point.
    bool fresh = m_journal.GetState() == CUsnJournal::State::kNone;
    m_journal.Create(request.MaximumSize, request.AllocationDelta,
                     static_cast<uint64_t>(FileTimeNow()));
    if (fresh) m_journal.TakeSnapshot(ListEntries(), m_openedStamp);
    SaveJournal();
    return true;
  }

  // USN_DELETE_FLAG_DELETE starts the deletion; USN_DELETE_FLAG_NOTIFY waits for a deletion in
  // progress to finish. Deletion here only finishes when someone waits for it, which lets a
  // caller meet ERROR_JOURNAL_DELETE_IN_PROGRESS as on a busy volume.
  bool DeleteJournal(const void* in, uint32_t inSize, uint32_t* error) {
    if (inSize < sizeof(DELETE_USN_JOURNAL_DATA)) return Fail(kErrorInvalidParameter, error);
    DELETE_USN_JOURNAL_DATA request;
    std::memcpy(&request, in, sizeof(request));
    const uint32_t flags = request.DeleteFlags;
    // The flags must hold at least one of the two bits and nothing else.
    if (flags == 0 || (flags & ~(kUsnDeleteFlagDelete | kUsnDeleteFlagNotify)) != 0) {
      return Fail(kErrorInvalidParameter, error);
    }
    SyncJournal();
    CUsnJournal::State state = m_journal.GetState();
    // Delete on an active journal needs its id. On a journal already deleting, it fails unless
    // Notify is also given, which then finishes the deletion.
    if (flags & kUsnDeleteFlagDelete) {
      if (state == CUsnJournal::State::kNone) return Fail(kErrorJournalNotActive, error);
      if (state == CUsnJournal::State::kActive) {
        if (request.UsnJournalID != m_journal.Id()) return Fail(kErrorInvalidParameter, error);
        m_journal.BeginDelete();
      } else if (!(flags & kUsnDeleteFlagNotify)) {
        return Fail(kErrorJournalDeleteInProgress, error);
      }
    }
    // Notify finishes a pending deletion at once, even one begun in this call, so Delete|Notify on
    // an active journal deletes it in one call. Notify alone with nothing pending succeeds and
    // changes nothing.
    if ((flags & kUsnDeleteFlagNotify) && m_journal.GetState() == CUsnJournal::State::kDeleting) {
      m_journal.FinishDelete();
    }
    SaveJournal();
    return true;
  }

  bool ReadJournal(const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned,
                   uint32_t* error) {
    if (inSize < sizeof(READ_USN_JOURNAL_DATA)) return Fail(kErrorInvalidParameter, error);
    SyncJournal();
    if (!JournalUsable(error)) return false;
    READ_USN_JOURNAL_DATA request;
    std::memcpy(&request, in, sizeof(request));
    // A read must name the current journal's id.
    if (request.UsnJournalID != m_journal.Id()) return Fail(kErrorInvalidParameter, error);
    // Start USN 0 means "from the first record there is", as the driver documents.
    const int64_t start = request.StartUsn == 0 ? m_journal.FirstUsn() : request.StartUsn;
    if (start < m_journal.FirstUsn()) return Fail(kErrorJournalEntryDeleted, error);
    // A start past NextUsn is invalid. A start equal to it succeeds with only the prefix.
    if (start > m_journal.NextUsn()) return Fail(kErrorInvalidParameter, error);
    if (outSize < kBufferPrefix) return Fail(kErrorInsufficientBuffer, error);
    const std::vector<uint8_t>& records = m_journal.Records();
    auto* bytes = static_cast<uint8_t*>(out);
    uint32_t used = kBufferPrefix;
    size_t at = 0;
    // Records are whole and in USN order; skip to the first at or after the start.
    while (at < records.size() && m_journal.FirstUsn() + static_cast<int64_t>(at) < start) {
      uint32_t length;
      std::memcpy(&length, records.data() + at, 4);
      at += length;
    }
    bool any = false;
    while (at < records.size()) {
      USN_RECORD_V2 head;
      std::memcpy(&head, records.data() + at, kUsnRecordNameOffset);
      // A record is kept when any reason bit matches the mask and, if only closes are asked for,
      // it also carries the close reason.
      bool wanted = (head.Reason & request.ReasonMask) != 0 &&
                    (request.ReturnOnlyOnClose == 0 || (head.Reason & kUsnReasonClose) != 0);
      if (wanted) {
        if (head.RecordLength > outSize - used) {
          if (!any) return Fail(kErrorInsufficientBuffer, error);
          break;
        }
        std::memcpy(bytes + used, records.data() + at, head.RecordLength);
        used += head.RecordLength;
        any = true;
      }
      // Unwanted records are still stepped over, so they count toward the next USN.
      at += head.RecordLength;
    }
    // The next USN is the offset of the first record not returned; after a full buffer it is the
    // record that did not fit, so the next read resumes there. Unlike enumeration, reaching the
    // end with nothing wanted still succeeds with only the prefix.
    int64_t next = m_journal.FirstUsn() + static_cast<int64_t>(at);
    std::memcpy(bytes, &next, 8);
    *returned = used;
    return true;
  }

  // Serializes Control and Read on this device.
  std::mutex m_mutex;
  std::u16string m_imagePath;
  std::u16string m_sidecarPath;
  // Stamp of the image file as last mapped. RefreshImage compares against it, and the journal ties
  // its snapshot to it.
  CFileStamp m_openedStamp;
  std::unique_ptr<CNtfsImage> m_image;
  CUsnJournal m_journal;
  // With the two fields below, this records the sidecar's state as last read or written, so
  // LoadJournal can skip an unchanged file.
  bool m_journalLoaded = false;
  bool m_sidecarExists = false;
  CFileStamp m_sidecarStamp;
};

}  // namespace

std::unique_ptr<CVolumeDevice> OpenImageVolumeDevice(const std::u16string& imagePath,
                                                     uint32_t* error) {
  // The path goes through ImagePathForHost first, and the sidecar sits beside the result.
  auto device = std::make_unique<CImageVolumeDevice>(ImagePathForHost(imagePath));
  if (!device->OpenFile(error)) return nullptr;
  return device;
}

std::unique_ptr<CVolumeDevice> OpenImageVolumeDevice(std::unique_ptr<CByteSource> image,
                                                     uint32_t* error) {
  // No path, so this device never refreshes and has no sidecar.
  auto device = std::make_unique<CImageVolumeDevice>();
  if (!device->OpenImage(std::move(image), error)) return nullptr;
  return device;
}

}  // namespace drawfind
