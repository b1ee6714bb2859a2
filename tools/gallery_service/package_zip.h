// Library packages as zip archives, through minizip. Entry names are stored in code page 936
// without the UTF-8 flag, the way the gallery reads them (it hands entry names to the ANSI
// file functions); archives from elsewhere that set the flag are read as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace galleryservice {

struct PackageEntry {
  std::u16string name;    // "library/", "library/category/", "library/category/x.dwg"
  std::u16string source;  // the file whose bytes the entry holds; empty for a folder
};

// Packs the entries, in order, into an archive in memory. False when a name cannot be
// written in code page 936 or a source file cannot be read.
bool WriteZipArchive(const std::vector<PackageEntry>& entries, std::string* archive,
                     std::u16string* failedName);

struct ZipEntryInfo {
  std::u16string name;  // "/" between parts, also where the archive used "\"
  uint64_t size = 0;    // uncompressed
  bool isFolder = false;
};

// The entries of an archive file; false when it is not a readable archive. Entries whose
// names cannot be decoded are left out.
bool ListZipArchive(const std::u16string& path, std::vector<ZipEntryInfo>* entries);

// The bytes of the entry called `name` (as ListZipArchive gives it), checked against its
// CRC; false when it is absent, larger than `maxSize` or damaged.
bool ReadZipEntry(const std::u16string& path, std::u16string_view name, uint64_t maxSize,
                  std::string* bytes);

// An entry name as stored, with its general purpose flags, as UTF-16; empty when it cannot be
// decoded.
std::u16string DecodeEntryName(std::string_view stored, uint32_t flags);

}  // namespace galleryservice
