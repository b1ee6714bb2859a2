/*
 * Builds package archives in memory and reads entries back from package files through minizip,
 * using two callback tables: MemoryArchive backs writing, and FileArchive wraps a base::CFile for
 * reading. WriteZipArchive adds entries in order through AddEntry, which encodes each name in code
 * page 936 and stamps it with its source file's time. ListZipArchive and ReadZipEntry each open a
 * fresh CZipReader and walk the entries in archive order. CZipReader::Current decodes names with
 * DecodeEntryName and turns backslashes into slashes, so listing and reading see the same names.
 */
#include "tools/gallery_service/package_zip.h"

#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "shared/base/file.h"
#include "shared/base/text.h"

namespace galleryservice {

namespace {

constexpr int kChineseCodePage = 936;
constexpr uint32_t kUtf8NameFlag = 0x800;
constexpr uint32_t kDosFolderAttribute = 0x10;
// Stored names longer than this are not decoded: CZipReader::Current treats such an entry as
// unreadable, so listing skips it and reading cannot find it.
constexpr size_t kMaxStoredNameBytes = 1024;

// minizip's file functions over an archive held in memory (writing) or a base::CFile
// (reading), so that every byte goes through the project's file layer.
struct MemoryArchive {
  // After a seek, the position may lie past the end of bytes; the next write pads the gap.
  std::string bytes;
  uint64_t position = 0;
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* archive = static_cast<MemoryArchive*>(stream);
  uint64_t available = archive->position < archive->bytes.size()
                           ? archive->bytes.size() - archive->position
                           : 0;
  // Reads are clamped to what remains, so a read at or past the end returns 0.
  uLong count = static_cast<uLong>(std::min<uint64_t>(size, available));
  std::copy_n(archive->bytes.data() + archive->position, count, static_cast<char*>(buffer));
  archive->position += count;
  return count;
}
uLong ZCALLBACK WriteMemory(voidpf, voidpf stream, const void* buffer, uLong size) {
  auto* archive = static_cast<MemoryArchive*>(stream);
  // Writes overwrite, then extend. With 10 bytes held, position 8 and 4 bytes written, the overlap
  // is 2, and replace swaps those 2 for all 4, leaving 12 bytes and position 12. A position past
  // the end is first padded with NULs.
  if (archive->position > archive->bytes.size()) archive->bytes.resize(archive->position);
  size_t overlap = std::min<size_t>(size, archive->bytes.size() - archive->position);
  archive->bytes.replace(archive->position, overlap, static_cast<const char*>(buffer), size);
  archive->position += size;
  return size;
}
ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) {
  return static_cast<MemoryArchive*>(stream)->position;
}
long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* archive = static_cast<MemoryArchive*>(stream);
  uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                  : origin == ZLIB_FILEFUNC_SEEK_CUR ? archive->position
                                                     : archive->bytes.size();
  archive->position = base + offset;
  // Every seek reports success, including one that goes past the end.
  return 0;
}
int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

struct FileArchive {
  base::CFile file;
  uint64_t size = 0;
  uint64_t position = 0;
  // Set by a failed ReadAt and reported through ErrorInFile, so minizip sees the read error rather
  // than a short file.
  bool failed = false;
};

voidpf ZCALLBACK OpenFromFile(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK ReadFromFile(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* archive = static_cast<FileArchive*>(stream);
  uint64_t available = archive->position < archive->size ? archive->size - archive->position : 0;
  uLong count = static_cast<uLong>(std::min<uint64_t>(size, available));
  if (count > 0 && !archive->file.ReadAt(archive->position, buffer, count)) {
    archive->failed = true;
    return 0;
  }
  archive->position += count;
  return count;
}
// Writing is refused by returning 0 bytes, so the reading table cannot change the package.
uLong ZCALLBACK WriteNothing(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK TellInFile(voidpf, voidpf stream) {
  return static_cast<FileArchive*>(stream)->position;
}
long ZCALLBACK SeekInFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* archive = static_cast<FileArchive*>(stream);
  uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                  : origin == ZLIB_FILEFUNC_SEEK_CUR ? archive->position
                                                     : archive->size;
  archive->position = base + offset;
  return 0;
}
int ZCALLBACK ErrorInFile(voidpf, voidpf stream) {
  return static_cast<FileArchive*>(stream)->failed ? 1 : 0;
}

// An open archive for reading, closed with its file.
class CZipReader {
 public:
  bool Open(const std::u16string& path) {
    if (!m_archive.file.OpenForReading(path)) return false;
    int64_t size = m_archive.file.Size();
    if (size < 0) return false;
    m_archive.size = static_cast<uint64_t>(size);
    zlib_filefunc64_def functions{OpenFromFile, ReadFromFile,  WriteNothing, TellInFile,
                                  SeekInFile, CloseMemory, ErrorInFile,  &m_archive};
    // The name given to unzOpen2_64 is not used as a path, because OpenFromFile returns the
    // FileArchive passed as opaque; a file whose size comes back negative was already refused.
    m_zip = unzOpen2_64("archive", &functions);
    return m_zip != nullptr;
  }
  // unzClose runs in the destructor body, before m_archive is destroyed, so the file is still open
  // while minizip finishes; the close callback itself does nothing.
  ~CZipReader() {
    if (m_zip) unzClose(m_zip);
  }
  unzFile Get() const { return m_zip; }

  // The current entry's decoded name and information; false when it cannot be read.
  bool Current(ZipEntryInfo* entry) {
    unz_file_info64 info{};
    // The buffer is one byte longer than the limit and zeroed, so a name of exactly
    // kMaxStoredNameBytes still fits; a larger size_filename means the copy was cut, and the entry
    // is refused.
    char stored[kMaxStoredNameBytes + 1] = {};
    if (unzGetCurrentFileInfo64(m_zip, &info, stored, sizeof stored, nullptr, 0, nullptr, 0) !=
            UNZ_OK ||
        info.size_filename > kMaxStoredNameBytes) {
      return false;
    }
    std::u16string name = DecodeEntryName(std::string_view(stored, info.size_filename), info.flag);
    if (name.empty()) return false;
    // Backslashes become slashes before the folder test, so "lib\cat\" lists as the folder
    // "lib/cat/"; back() is safe because empty names were refused.
    std::replace(name.begin(), name.end(), u'\\', u'/');
    entry->isFolder = name.back() == u'/';
    entry->name = std::move(name);
    entry->size = info.uncompressed_size;
    return true;
  }

 private:
  FileArchive m_archive;
  unzFile m_zip = nullptr;
};

tm_zip DosTimeOf(const std::u16string& path) {
  // The fallback stamp is midnight on 1 January 1980, in tm_zip order (second, minute, hour, day,
  // month from 0, year). It is used when times are missing or fall before 1980, which DOS time
  // cannot hold.
  tm_zip stamp{0, 0, 0, 1, 0, 1980};
  base::FileTimes times;
  if (!base::GetFileTimes(path, &times)) return stamp;
  // Windows file time ticks to Unix seconds; zip stores local time.
  time_t seconds = static_cast<time_t>(times.modified / 10000000 - 11644473600LL);
  tm local{};
  if (!localtime_r(&seconds, &local) || local.tm_year < 80) return stamp;
  stamp = {static_cast<uInt>(local.tm_sec), static_cast<uInt>(local.tm_min),
           static_cast<uInt>(local.tm_hour), static_cast<uInt>(local.tm_mday),
           static_cast<uInt>(local.tm_mon), static_cast<uInt>(local.tm_year + 1900)};
  return stamp;
}

bool AddEntry(zipFile zip, const PackageEntry& entry) {
  bool lost = false;
  // The name must convert to code page 936 without loss; a name that would lose characters, or
  // that comes out empty, fails the whole archive.
  std::string stored = base::EncodeCodePage(kChineseCodePage, entry.name, &lost);
  if (lost || stored.empty()) return false;
  std::string bytes;
  if (!entry.source.empty() && !base::ReadWholeFile(entry.source, &bytes)) return false;
  zip_fileinfo info{};
  // Folder entries (empty source) get the fixed 1980 stamp and the DOS folder attribute; files get
  // their modification time and no attributes.
  info.tmz_date = entry.source.empty() ? tm_zip{0, 0, 0, 1, 0, 1980} : DosTimeOf(entry.source);
  info.external_fa = entry.source.empty() ? kDosFolderAttribute : 0;
  // Negative window bits ask zlib for raw deflate data, the form zip entries hold.
  if (zipOpenNewFileInZip4_64(zip, stored.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                              Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, 0) != ZIP_OK) {
    return false;
  }
  // An empty file is opened and closed with no write call.
  bool written = bytes.empty() ||
                 zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
  // The entry is closed even when the write failed; success needs both the write and the close.
  return zipCloseFileInZip(zip) == ZIP_OK && written;
}

}  // namespace

std::u16string DecodeEntryName(std::string_view stored, uint32_t flags) {
  // A NUL inside the stored bytes makes the name undecodable, as does invalid UTF-8 when the flag
  // is set; without the flag, the bytes are read as code page 936.
  if (stored.empty() || stored.find('\0') != std::string_view::npos) return {};
  if (flags & kUtf8NameFlag) {
    std::u16string name;
    return base::Utf8ToUtf16Strict(stored, &name) ? name : std::u16string();
  }
  return base::DecodeCodePage(kChineseCodePage, stored);
}

bool WriteZipArchive(const std::vector<PackageEntry>& entries, std::string* archive,
                     std::u16string* failedName) {
  MemoryArchive memory;
  zlib_filefunc64_def functions{OpenMemory,  ReadMemory,  WriteMemory, TellMemory,
                                SeekMemory,  CloseMemory, ErrorMemory, &memory};
  zipFile zip = zipOpen2_64("archive", APPEND_STATUS_CREATE, nullptr, &functions);
  if (!zip) return false;
  for (const PackageEntry& entry : entries) {
    if (!AddEntry(zip, entry)) {
      // On failure the archive is closed and dropped, and *archive is left as it was. failedName
      // is set only for a failing entry, not when opening or the final close fails.
      zipClose(zip, nullptr);
      if (failedName) *failedName = entry.name;
      return false;
    }
  }
  // zipClose writes the central directory into memory.bytes, so the bytes are moved out only after
  // it succeeds.
  if (zipClose(zip, nullptr) != ZIP_OK) return false;
  *archive = std::move(memory.bytes);
  return true;
}

bool ListZipArchive(const std::u16string& path, std::vector<ZipEntryInfo>* entries) {
  CZipReader reader;
  if (!reader.Open(path)) return false;
  std::vector<ZipEntryInfo> listed;
  // The walk stops at the first status other than UNZ_OK, whether the end of the list or an error;
  // entries Current cannot read are left out.
  for (int status = unzGoToFirstFile(reader.Get()); status == UNZ_OK;
       status = unzGoToNextFile(reader.Get())) {
    ZipEntryInfo entry;
    if (reader.Current(&entry)) listed.push_back(std::move(entry));
  }
  *entries = std::move(listed);
  return true;
}

bool ReadZipEntry(const std::u16string& path, std::u16string_view name, uint64_t maxSize,
                  std::string* bytes) {
  CZipReader reader;
  if (!reader.Open(path)) return false;
  for (int status = unzGoToFirstFile(reader.Get()); status == UNZ_OK;
       status = unzGoToNextFile(reader.Get())) {
    ZipEntryInfo entry;
    // Only the first entry with the exact decoded name counts. A match that is a folder, too large
    // or cannot be opened returns false without looking at later duplicates.
    if (!reader.Current(&entry) || entry.name != name) continue;
    if (entry.isFolder || entry.size > maxSize || unzOpenCurrentFile(reader.Get()) != UNZ_OK) {
      return false;
    }
    // The buffer is sized from the announced uncompressed size and filled in pieces of at most 1
    // MiB (1 << 20 bytes), so a 2.5 MiB entry takes reads of 1, 1 and 0.5 MiB.
    std::string content(static_cast<size_t>(entry.size), '\0');
    size_t done = 0;
    while (done < content.size()) {
      unsigned block = static_cast<unsigned>(std::min<size_t>(content.size() - done, 1 << 20));
      int got = unzReadCurrentFile(reader.Get(), content.data() + done, block);
      // A read of 0 or an error ends the loop early; the check below then finds done short of the
      // size.
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    // A longer entry than announced, or a wrong CRC, shows as an error here.
    char extra = 0;
    bool complete = done == content.size() && unzReadCurrentFile(reader.Get(), &extra, 1) == 0;
    if (unzCloseCurrentFile(reader.Get()) != UNZ_OK || !complete) return false;
    *bytes = std::move(content);
    return true;
  }
  // Reached when no entry had the wanted name.
  return false;
}

}  // namespace galleryservice
