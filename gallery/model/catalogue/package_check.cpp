/*
 * Checks an extracted library against its archive. The archive is reopened through minizip with
 * the read functions from zip_streams, and its entries are walked in order. Each entry's name is
 * decoded and joined under the target folder. Entries that land inside the library folder must be
 * present: folders as folders, files with the entry's size and CRC-32. Empty names, links and
 * names outside the library are passed over.
 */
#include "gallery/model/catalogue/package_check.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <vector>

#include "gallery/net/zip_streams.h"
#include "shared/base/file.h"
#include "shared/base/path_check.h"
#include "shared/base/text.h"

namespace gallery {
namespace {

// The zip format's own rules, as extraction reads them: names are in the ANSI code page
// unless general purpose bit 11 marks them UTF-8; a Unix link entry is never made.
std::u16string EntryName(const std::string& raw, uLong flag) {
  constexpr uLong kUtf8NameFlag = 0x800;
  return (flag & kUtf8NameFlag) ? base::Utf8ToUtf16(raw) : base::AnsiToUtf16(raw);
}

bool IsLinkEntry(const unz_file_info64& info) {
  constexpr uLong kUnixHost = 3;
  constexpr uLong kTypeMask = 0170000, kLinkType = 0120000;
  // The host system is the high byte of version made by; a Unix mode in the high half of the
  // external attributes is a link when its type bits equal 0120000.
  return (info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & kTypeMask) == kLinkType;
}

bool FileMatches(const std::u16string& path, uint64_t size, uint32_t crc) {
  base::CFile file;
  // Comparing the size first avoids reading a file of the wrong length. The CRC is then summed in
  // 64 KiB chunks, and a read error counts as a mismatch.
  if (!file.OpenForReading(path) || file.Size() != int64_t(size)) return false;
  std::vector<unsigned char> buffer(65536);
  uLong sum = crc32(0L, Z_NULL, 0);
  for (;;) {
    int64_t got = file.Read(buffer.data(), int64_t(buffer.size()));
    if (got < 0) return false;
    if (got == 0) break;
    sum = crc32(sum, buffer.data(), uInt(got));
  }
  return uint32_t(sum) == crc;
}

class CZipReader {
 public:
  explicit CZipReader(const std::u16string& path) {
    zlib_filefunc64_def functions;
    FillFileReadFunctions(&functions);
    // unzOpen2_64 returns null on failure; Get exposes that, and the destructor only closes a
    // handle that opened.
    m_zip = unzOpen2_64(&path, &functions);
  }
  ~CZipReader() {
    if (m_zip) unzClose(m_zip);
  }
  CZipReader(const CZipReader&) = delete;
  CZipReader& operator=(const CZipReader&) = delete;
  unzFile Get() const { return m_zip; }

 private:
  unzFile m_zip = nullptr;
};

}  // namespace

bool IsLibraryExtractedWhole(const std::u16string& zipPath, const std::u16string& folder,
                             const std::u16string& libraryName) {
  std::u16string library = folder + u"\\" + libraryName;
  if (!base::FolderExists(library)) return false;
  CZipReader zip(zipPath);
  if (!zip.Get()) return false;
  int status = unzGoToFirstFile(zip.Get());
  for (; status == UNZ_OK; status = unzGoToNextFile(zip.Get())) {
    unz_file_info64 info{};
    // The first call passes no buffer and only reads size_filename, so the name buffer can be
    // sized exactly. The +1 on the second call covers the terminator minizip writes when there is
    // room.
    if (unzGetCurrentFileInfo64(zip.Get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return false;
    }
    std::string raw(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(zip.Get(), &info, raw.data(), raw.size() + 1, nullptr, 0, nullptr,
                                0) != UNZ_OK) {
      return false;
    }
    std::u16string name = EntryName(raw, info.flag);
    std::u16string path;
    if (name.empty() || IsLinkEntry(info) || !base::JoinInsideRoot(folder, name, &path) ||
        !base::IsInsideRoot(library, path)) {
      continue;
    }
    // Only a trailing slash or backslash marks a folder entry; any other entry must match as a
    // file.
    bool isFolder = name.back() == u'/' || name.back() == u'\\';
    bool present = isFolder ? base::FolderExists(path)
                            : FileMatches(path, info.uncompressed_size, uint32_t(info.crc));
    if (!present) return false;
  }
  // A walk that ends on anything but the end of the list, such as a damaged central directory,
  // returns false, so a partly readable archive is never taken as whole.
  return status == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace gallery
