/*
 * Extracts archives and builds new ones through minizip, using the file and memory streams set up
 * in zip_streams. CExtraction walks the entries in archive order. It decodes each name, skips
 * links and names that would leave the target, makes folders and copies file data in fixed blocks;
 * an archive or read error stops the walk. CPacking walks the source in name order and writes each
 * entry either through minizip's own deflate or, with a password, deflated and encrypted here and
 * stored raw. The whole archive is assembled in memory and written to disk only after zipClose
 * succeeds.
 */
#include "gallery/net/zip_package.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "gallery/net/zip_cipher.h"
#include "gallery/net/zip_streams.h"
#include "shared/base/file.h"
#include "shared/base/path_check.h"
#include "shared/base/text.h"

namespace gallery {

namespace {

constexpr size_t kCopyBlock = 65536;      // extraction copy buffer
constexpr size_t kPackBlock = 102400;     // packing read block
constexpr uLong kUtf8NameFlag = 0x800;    // general purpose bit 11: the name is UTF-8
// Passed both to minizip's entry header and to deflateInit2, so the level recorded matches the
// level used.
constexpr int kPasswordLevel = 5;

std::string Ansi(const std::u16string& text) { return base::Utf16ToAnsi(text); }

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Names are in the ANSI code page unless the archive marks them as UTF-8 (as Python's
// zipfile and most newer tools do for names beyond ASCII).
std::u16string DecodeEntryName(const std::string& raw, uLong flag) {
  return (flag & kUtf8NameFlag) ? base::Utf8ToUtf16(raw) : base::AnsiToUtf16(raw);
}

// A Unix symbolic link stored as an entry: never made, its "data" is a path.
bool IsLinkEntry(const unz_file_info64& info) {
  constexpr uLong kUnixHost = 3;
  constexpr uLong kTypeMask = 0170000, kLinkType = 0120000;
  // The high byte of the made-by version is the host system. For Unix, the high 16 bits of the
  // external attributes hold st_mode, whose type bits 0120000 mark a symbolic link.
  return (info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & kTypeMask) == kLinkType;
}

// Whether a folder or file on the way from `root` to `path` (below it) is a link that could
// lead the write elsewhere.
bool PassesThroughLink(const std::u16string& root, const std::u16string& path) {
  // Assumes path is root, a separator, then more, as JoinInsideRoot builds it. Each prefix ending
  // at a separator or at the end is tested: root C:\t with path C:\t\a\b tests C:\t\a, then
  // C:\t\a\b.
  for (size_t i = root.size() + 1; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (base::IsLink(path.substr(0, i))) return true;
    }
  }
  return false;
}

std::u16string FolderPart(const std::u16string& path) {
  // Either separator counts; a path with neither gives an empty folder.
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

class CExtraction {
 public:
  CExtraction(unzFile zip, const std::u16string& target, CProgressReceiver* progress)
      : m_zip(zip), m_target(target), m_progress(progress), m_buffer(kCopyBlock) {}

  void Run() {
    unz_global_info64 global{};
    int error = unzGetGlobalInfo64(m_zip, &global);
    if (error != UNZ_OK) std::printf("error %d with zipfile in unzGetGlobalInfo \n", error);
    // If unzGetGlobalInfo64 failed, number_entry is still 0 from the zero-initialization, so
    // nothing is extracted.
    for (uint64_t i = 0; i < global.number_entry; ++i) {
      if (!ExtractCurrent()) return;
      if (i + 1 < global.number_entry) {
        if (m_progress) {
          // Posted after each entry but the last, with that entry's index: 4 entries post 0, 25
          // and 50.
          m_progress->Post(kExtractProgressCode, static_cast<int64_t>(i * 100 / global.number_entry));
        }
        error = unzGoToNextFile(m_zip);
        if (error != UNZ_OK) {
          std::printf("error %d with zipfile in unzGoToNextFile\n", error);
          return;
        }
      }
    }
  }

 private:
  // False when the entry ended with an error that stops the extraction.
  bool ExtractCurrent() {
    unz_file_info64 info{};
    // The first call only learns the name length. The second fills a buffer of that length, sized
    // one more for the NUL minizip appends.
    int error = unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    std::string rawName(info.size_filename, '\0');
    if (error == UNZ_OK) {
      error = unzGetCurrentFileInfo64(m_zip, &info, rawName.data(), rawName.size() + 1, nullptr,
                                      0, nullptr, 0);
    }
    if (error != UNZ_OK) {
      std::printf("error %d with zipfile in unzGetCurrentFileInfo\n", error);
      return false;
    }
    const char* shownName = rawName.c_str();
    std::u16string name = DecodeEntryName(rawName, info.flag);
    // An empty name, or one ending in either separator, is treated as a folder.
    bool isFolder = name.empty() || IsSeparator(name.back());
    std::u16string path;
    if (name.empty()) {
      path = m_target;
    } else if (IsLinkEntry(info) || !base::JoinInsideRoot(m_target, name, &path) ||
               PassesThroughLink(m_target, path)) {
      std::printf("error: %s does not name a place inside the target folder, skipped\n",
                  shownName);
      return true;
    }
    if (isFolder) {
      std::printf("creating directory: %s\n", shownName);
      base::CreateFolders(path);
      return true;
    }
    return ExtractFile(shownName, path, info);
  }

  bool ExtractFile(const char* shownName, const std::u16string& path, const unz_file_info64& info) {
    int error = unzOpenCurrentFilePassword(m_zip, nullptr);
    if (error != UNZ_OK) {
      std::printf("error %d with zipfile in unzOpenCurrentFilePassword\n", error);
      unzCloseCurrentFile(m_zip);
      return false;
    }
    base::CFile out;
    if (!out.CreateForWriting(path)) {
      std::u16string folder = FolderPart(path);
      // Parent folders are made, and creation retried once, only when the parent lies strictly
      // below the target, which ExtractZip already created.
      if (folder.size() > m_target.size() && base::CreateFolders(folder)) out.CreateForWriting(path);
    }
    if (!out.IsOpen()) {
      std::printf("error opening %s\n", shownName);
      unzCloseCurrentFile(m_zip);
      // A file that cannot be created is skipped without stopping the extraction.
      return true;
    }
    std::printf(" extracting: %s\n", shownName);
    bool failed = false;
    for (;;) {
      // The count returned is bytes inflated: 0 at the entry's end, negative on error.
      int got = unzReadCurrentFile(m_zip, m_buffer.data(), static_cast<unsigned>(m_buffer.size()));
      if (got < 0) {
        std::printf("error %d with zipfile in unzReadCurrentFile\n", got);
        failed = true;
        break;
      }
      if (got == 0) break;
      if (!out.Write(m_buffer.data(), got)) {
        std::printf("error in writing extracted file\n");
        failed = true;
        break;
      }
    }
    // A failed close also fails the entry, and the timestamp is set only on a file written without
    // any failure.
    if (!out.Close()) failed = true;
    if (!failed) SetFileTimeFromDos(path, static_cast<uint32_t>(info.dosDate));
    // Closing also checks the entry's CRC once all its data was read, so a mismatch shows up here
    // as an error.
    error = unzCloseCurrentFile(m_zip);
    if (error != UNZ_OK) {
      std::printf("error %d with zipfile in unzCloseCurrentFile\n", error);
      failed = true;
    }
    return !failed;
  }

  unzFile m_zip;
  // Held by reference: a CExtraction must not outlive the string it was built with.
  const std::u16string& m_target;
  CProgressReceiver* m_progress;
  std::vector<char> m_buffer;
};

class CPacking {
 public:
  CPacking(zipFile zip, const std::optional<std::u16string>& password)
      : m_zip(zip), m_buffer(kPackBlock) {
    // An engaged but empty password still selects encryption; only nullopt packs plain entries.
    if (password) m_password = Ansi(*password);
  }

  bool AddFolder(const std::u16string& folder, const std::u16string& prefix) {
    std::vector<base::FolderEntry> entries;
    if (!base::ListFolder(folder, &entries)) return true;  // nothing to add
    // A stable order, so one folder always packs to the same entries.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& entry : entries) {
      if (entry.isLink) continue;  // never followed: a link may loop or lead anywhere
      std::u16string name = prefix.empty() ? entry.name : prefix + u"//" + entry.name;
      std::u16string path = folder + u"\\" + entry.name;
      if (entry.isFolder) {
        // A folder first gets its own entry with a trailing slash, then its contents recursively;
        // any failed entry fails the whole pack.
        if (!AddEntry(name + u"/", nullptr) || !AddFolder(path, name)) return false;
      } else if (!AddEntry(name, &path)) {
        return false;
      }
    }
    return true;
  }

  // A file that cannot be read gives an empty entry.
  bool AddEntry(const std::u16string& name, const std::u16string* file) {
    // Names reach minizip in the ANSI code page, and neither path sets the UTF-8 name flag.
    return m_password ? AddEncryptedEntry(Ansi(name), file) : AddPlainEntry(Ansi(name), file);
  }

 private:
  bool AddPlainEntry(const std::string& name, const std::u16string* file) {
    zip_fileinfo info{};
    // The final 0 is the zip64 switch, so entries get no zip64 extra fields.
    if (zipOpenNewFileInZip64(m_zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) != ZIP_OK) {
      return false;
    }
    // The data ends early at a read error; only a failed write fails the archive.
    bool written = !file || ForEachBlock(*file, [&](const char* data, unsigned size) {
      return zipWriteInFileInZip(m_zip, data, size) == ZIP_OK;
    }) != BlockResult::kRefused;
    return zipCloseFileInZip(m_zip) == ZIP_OK && written;
  }

  // Deflated and encrypted here, stored by minizip as raw data with the encryption flag.
  bool AddEncryptedEntry(const std::string& name, const std::u16string* file) {
    // First pass: the CRC and length of the plain data. They are needed before any byte is
    // written, because the encryption header ends with the CRC's high byte.
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    auto measure = [&](const char* data, unsigned count) {
      crc = crc32(crc, reinterpret_cast<const Bytef*>(data), count);
      size += count;
      return true;
    };
    // measure never refuses, so anything but kDone means the file could not be read. The entry is
    // then written empty, with the CRC of no data.
    if (file && ForEachBlock(*file, measure) != BlockResult::kDone) {
      file = nullptr;
      crc = crc32(0, nullptr, 0);
      size = 0;
    }
    zip_fileinfo info{};
    constexpr uLong kEncryptedFlag = 1;
    // raw = 1 makes minizip record deflate as the method without compressing or computing a CRC
    // itself. Password and CRC-for-crypting are left empty, and flagBase 1 sets the encryption
    // bit.
    if (zipOpenNewFileInZip4_64(m_zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, kPasswordLevel, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, 0, kEncryptedFlag, 0) != ZIP_OK) {
      return false;
    }
    CZipCipher cipher(*m_password);
    // The header goes through the cipher first, so the key state carries on from it into the data.
    auto header = cipher.MakeHeader(static_cast<uint32_t>(crc));
    bool written = zipWriteInFileInZip(m_zip, header.data(), header.size()) == ZIP_OK;
    z_stream deflater{};
    // Negative window bits give raw deflate with no zlib wrapper, as a zip entry's data must be.
    written = written && deflateInit2(&deflater, kPasswordLevel, Z_DEFLATED, -MAX_WBITS,
                                      DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
    if (written) {
      uLong packedCrc = crc32(0, nullptr, 0);
      uint64_t packedSize = 0;
      // Feeds one block to deflate and drains it into 16 KiB chunks, encrypting and writing each.
      // The loop repeats while a chunk comes back completely full, since deflate may then hold
      // more output.
      auto pack = [&](const char* data, unsigned count, int flush) {
        if (count > 0) {  // crc32 of a null block restarts the CRC
          packedCrc = crc32(packedCrc, reinterpret_cast<const Bytef*>(data), count);
          packedSize += count;
        }
        // zlib's next_in is not const; deflate only reads through it.
        deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        deflater.avail_in = count;
        unsigned char out[16384];
        do {
          deflater.next_out = out;
          deflater.avail_out = sizeof out;
          // A Z_BUF_ERROR, when no progress is possible, just ends the loop; only Z_STREAM_ERROR
          // fails the entry.
          if (deflate(&deflater, flush) == Z_STREAM_ERROR) return false;
          unsigned produced = static_cast<unsigned>(sizeof out - deflater.avail_out);
          cipher.Encrypt(out, produced);
          if (produced && zipWriteInFileInZip(m_zip, out, produced) != ZIP_OK) return false;
        } while (deflater.avail_out == 0);
        return true;
      };
      if (file) {
        written = ForEachBlock(*file, [&](const char* data, unsigned count) {
          return pack(data, count, Z_NO_FLUSH);
        }) == BlockResult::kDone;
      }
      // The closing Z_FINISH call with no input flushes the rest of the deflate stream.
      written = written && pack(nullptr, 0, Z_FINISH);
      // A file that changed between the two readings would not match its CRC.
      written = written && packedCrc == crc && packedSize == size;
      deflateEnd(&deflater);
    }
    // Records the plain size and CRC from the first pass; minizip counts the compressed size from
    // the bytes written, header included. It runs even after a failure, so the entry is always
    // closed.
    return zipCloseFileInZipRaw64(m_zip, size, crc) == ZIP_OK && written;
  }

  // kDone means the file was read to its end; kUnreadable means opening or reading failed;
  // kRefused means the callback returned false.
  enum class BlockResult { kDone, kUnreadable, kRefused };

  // Calls `use` with each block of the file until its end, a read error or a block `use`
  // refuses.
  template <typename Use>
  BlockResult ForEachBlock(const std::u16string& file, Use use) {
    base::CFile source;
    if (!source.OpenForReading(file)) return BlockResult::kUnreadable;
    for (;;) {
      // Blocks land in the shared m_buffer, so only one ForEachBlock may run at a time.
      int64_t got = source.Read(m_buffer.data(), static_cast<int64_t>(m_buffer.size()));
      if (got < 0) return BlockResult::kUnreadable;
      if (got == 0) return BlockResult::kDone;
      if (!use(m_buffer.data(), static_cast<unsigned>(got))) return BlockResult::kRefused;
    }
  }

  zipFile m_zip;
  std::vector<char> m_buffer;
  std::optional<std::string> m_password;
};

}  // namespace

bool ExtractZip(const std::u16string& zipPath, const std::u16string& targetFolder,
                CProgressReceiver* progress) {
  zlib_filefunc64_def io;
  FillFileReadFunctions(&io);
  std::u16string opened = zipPath;
  // The path goes in as a pointer to the u16string, as FillFileReadFunctions expects.
  unzFile zip = unzOpen2_64(&opened, &io);
  if (zip == nullptr) {
    opened = zipPath + u".zip";
    zip = unzOpen2_64(&opened, &io);
  }
  if (zip == nullptr) {
    std::string name = Ansi(zipPath);
    std::printf("Cannot open %s or %s.zip\n", name.c_str(), name.c_str());
    return false;
  }
  std::printf("%s opened\n", Ansi(opened).c_str());
  if (!base::CreateFolders(targetFolder)) {
    std::printf("Error changing into %s, aborting\n", Ansi(targetFolder).c_str());
    unzClose(zip);
    return false;
  }
  CExtraction(zip, targetFolder, progress).Run();
  unzClose(zip);
  return true;
}

bool MakeZip(const std::u16string& sourcePath, const std::u16string& zipPath,
             const std::optional<std::u16string>& password) {
  std::string archive;
  zlib_filefunc64_def io;
  FillMemoryWriteFunctions(&io, &archive);
  zipFile zip = zipOpen2_64(&zipPath, APPEND_STATUS_CREATE, nullptr, &io);
  if (zip == nullptr) return false;
  CPacking packing(zip, password);
  bool packed;
  // Anything that is not a readable file counts as a folder (an unreadable one packs empty).
  if (base::FileExists(sourcePath)) {
    // Only a backslash splits off the name; with none, the whole source path becomes the entry
    // name.
    size_t slash = sourcePath.rfind(u'\\');
    packed = packing.AddEntry(slash == std::u16string::npos ? sourcePath : sourcePath.substr(slash + 1),
                              &sourcePath);
  } else {
    packed = packing.AddFolder(sourcePath, u"");
  }
  // Writes the central directory into the memory archive, and runs even after a failed pack so the
  // handle is released.
  bool closed = zipClose(zip, nullptr) == ZIP_OK;
  // Short-circuiting means zipPath is replaced only when packing and closing both succeeded.
  return packed && closed && base::WriteFileAtomically(zipPath, archive);
}

bool SetFileTimeFromDos(const std::u16string& path, uint32_t dosDateTime) {
  // The date holds the year since 1980 in bits 15–9, the month in 8–5 and the day in 4–0. The time
  // holds hours in 15–11, minutes in 10–5 and seconds/2 in 4–0, so time 0x6010 gives 12:00:32.
  uint32_t date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
  std::tm local{};
  local.tm_year = int(date >> 9) + 80;
  local.tm_mon = int((date >> 5) & 15) - 1;
  local.tm_mday = int(date & 31);
  local.tm_hour = int(time >> 11);
  local.tm_min = int((time >> 5) & 63);
  local.tm_sec = int(time & 31) * 2;
  // -1 lets mktime work out daylight saving for that local time.
  local.tm_isdst = -1;
  // mktime would normalise an out-of-range field into another date, so those fields are rejected
  // first; any 7-bit year fits tm_year.
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 ||
      local.tm_min > 59 || local.tm_sec > 59) {
    return false;
  }
  std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return false;
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  // The value counts 100 ns ticks since 1601: Unix seconds are shifted by the gap from 1601 to
  // 1970, then multiplied by 10^7.
  const int64_t ticks = (int64_t(seconds) + kSecondsFrom1601To1970) * 10000000;
  return base::SetFileTimes(path, {ticks, ticks});
}

}  // namespace gallery
