// The data folder that one or several instances of the service share. Everything an answer
// depends on lives here, nothing in an instance's memory that another instance would need:
//   packages/<library>/<version>.zip   the newest version is the one served
//   packages/<library>/describe.txt    the library's description (UTF-8), optional
//   index/search.txt                   the search index, rebuilt when the packages change
//   uploads/<user id>/[<parent_dir>/]<file name>
//   faults.txt                         fault rules for tests (see fault_rules.h), optional
// Writers replace files atomically, so readers in other instances see the old file or the
// new one, never a part.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gallery_service/search_index.h"

namespace galleryservice {

struct LibraryPackage {
  std::u16string name;
  int64_t version = 0;
  uint64_t size = 0;  // of the package file
  std::u16string describe;
  std::u16string path;  // of the package file
};

enum class UploadResult { kStored, kBadName, kTooLarge, kNotWritten };

struct PublishResult {
  bool published = false;
  std::u16string name;
  int64_t version = 0;
  int blocks = 0;
  std::vector<std::u16string> skipped;  // entries left out: unsafe or unwritable names, links
  std::string error;
};

class CGalleryStore {
 public:
  explicit CGalleryStore(std::u16string dataFolder);

  std::u16string ControlFile() const;

  // Libraries with at least one package, in name order.
  std::vector<LibraryPackage> ListLibraries() const;
  bool FindLibrary(std::u16string_view name, LibraryPackage* library) const;

  // The catalogue markup: "root" with one "item" per library holding "name", "url", "ver",
  // "size" and "describe". Package addresses are `baseUrl` + "/packages/<name>.zip".
  std::string CatalogueXml(std::string_view baseUrl) const;

  // The search answer: "root" with one "item" per matching block, its attributes
  // "filename", "classify", "subclass", "download_url" and "size". Block addresses are
  // `baseUrl` + "/blocks/<library>/<category>/<file>".
  std::string SearchXml(std::u16string_view text, const std::vector<std::u16string>& excepts,
                        std::string_view baseUrl);

  // A block's drawing, read from its library's newest package.
  bool ReadBlock(std::u16string_view library, std::u16string_view category,
                 std::u16string_view file, std::string* bytes) const;

  // Stores an uploaded file below uploads/<user>; every name from outside must pass the
  // shared name checks, and nothing is written for a refused upload.
  UploadResult StoreUpload(std::u16string_view user, std::u16string_view parentDir,
                           std::u16string_view fileName, std::string_view content,
                           int64_t cap) const;

  // Packs `libraryFolder` (its category folders and their ".dwg" files) as the next version
  // of library `name` (empty: the folder's own name). With `describe`, the description is
  // replaced too.
  PublishResult Publish(const std::u16string& libraryFolder, std::u16string name,
                        const std::u16string* describe);

  // The index for the packages as they are now, rebuilt and stored when they changed.
  std::shared_ptr<const SearchIndex> CurrentIndex();

 private:
  std::u16string PackagesFolder() const;
  std::u16string IndexFile() const;
  void BuildIndex(const std::vector<LibraryPackage>& libraries, SearchIndex* index) const;

  const std::u16string m_dataFolder;
  // A cache of the stored index, so that searches do not read it again while nothing changed.
  std::mutex m_indexMutex;
  std::shared_ptr<const SearchIndex> m_index;
};

}  // namespace galleryservice
