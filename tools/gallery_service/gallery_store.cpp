/*
 * Reads and writes the data folder: packages/<library>/<version>.zip with an optional
 * describe.txt, uploads/<user>/..., index/search.txt and faults.txt. The catalogue and search
 * answers are built as XML from the newest package of each library, and blocks are read out of
 * that package's zip. Publish packs a library folder into the next version and then deletes older
 * versions. The search index is cached in memory and on disk under a signature of every library's
 * name, version and size; CurrentIndex rebuilds it whenever a fresh listing gives a different
 * signature. Every name taken from a request or a folder listing passes IsSafeName before it is
 * joined into a path.
 */
#include "tools/gallery_service/gallery_store.h"

#include <algorithm>

#include "shared/base/file.h"
#include "shared/base/path_check.h"
#include "shared/base/text.h"
#include "tools/gallery_service/package_zip.h"
#include "tools/gallery_service/request_target.h"

namespace galleryservice {

namespace {

// Caps on reads: a describe.txt (64 KiB), the stored index (1 GiB) and one block taken from a zip
// (256 MiB).
constexpr uint64_t kMaxDescribeBytes = 64 * 1024;
constexpr uint64_t kMaxIndexBytes = uint64_t(1) << 30;
constexpr uint64_t kMaxBlockBytes = uint64_t(256) << 20;
// Enough for any search a person types; a one-letter search of a large store stays small.
constexpr size_t kMaxSearchResults = 500;
// Library, category and block names must encode into this code page without loss before they are
// published.
constexpr int kChineseCodePage = 936;

// Joins with a backslash, whatever separator the folder already uses.
std::u16string Join(std::u16string_view folder, std::u16string_view name) {
  return std::u16string(folder) + u"\\" + std::u16string(name);
}

// "<digits>.zip", the version a package file holds; 0 for any other name.
int64_t PackageVersion(std::u16string_view name) {
  constexpr std::u16string_view kExtension = u".zip";
  if (name.size() <= kExtension.size() || name.size() > kExtension.size() + 15 ||
      name.substr(name.size() - kExtension.size()) != kExtension) {
    return 0;
  }
  int64_t version = 0;
  for (char16_t c : name.substr(0, name.size() - kExtension.size())) {
    if (c < u'0' || c > u'9') return 0;
    version = version * 10 + (c - u'0');
  }
  return version;
}

bool EndsWithDwg(std::u16string_view name) {
  // Case-insensitive and strictly longer than ".dwg", so "A.DWG" passes and ".dwg" alone does not.
  return name.size() > 4 && base::EqualsIgnoringAsciiCase(name.substr(name.size() - 4), u".dwg");
}

// A name the gallery can receive: safe as a file name and writable in its code page.
bool IsPublishableName(std::u16string_view name) {
  bool lost = false;
  // The encoded text is discarded; only the flag for lost characters is used.
  base::EncodeCodePage(kChineseCodePage, name, &lost);
  return base::IsSafeName(name) && !lost;
}

void AppendEscaped(std::string* out, std::u16string_view text) {
  // Works on UTF-8 bytes: the five markup characters become entities, so "A&B" gives "A&amp;B",
  // and bytes at 0x80 and above pass through, which keeps multibyte characters whole.
  for (char c : base::Utf16ToUtf8(text)) {
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '"': *out += "&quot;"; break;
      case '\'': *out += "&apos;"; break;
      default:
        // Control characters other than blanks and line ends cannot appear in markup.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
          *out += c;
        }
    }
  }
}

// The element name is written unescaped; callers pass only literals.
void AppendElement(std::string* out, std::string_view name, std::u16string_view text) {
  *out += "<";
  *out += name;
  *out += ">";
  AppendEscaped(out, text);
  *out += "</";
  *out += name;
  *out += ">";
}

void AppendAttribute(std::string* out, std::string_view name, std::u16string_view value) {
  *out += " ";
  *out += name;
  *out += "=\"";
  AppendEscaped(out, value);
  *out += "\"";
}

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// A folder that cannot be listed gives an empty list; sorting by name makes the catalogue, the zip
// order and the signature independent of listing order.
std::vector<base::FolderEntry> SortedEntries(const std::u16string& folder) {
  std::vector<base::FolderEntry> entries;
  if (!base::ListFolder(folder, &entries)) return {};
  std::sort(entries.begin(), entries.end(),
            [](const base::FolderEntry& a, const base::FolderEntry& b) { return a.name < b.name; });
  return entries;
}

// The state of the packages an index is built from: each library's name, version and size.
// Names cannot hold "/", so the text is unambiguous.
std::string Signature(const std::vector<LibraryPackage>& libraries) {
  // A library "Doors" at version 3 holding 1200 bytes adds "Doors/3/1200;".
  std::string signature;
  for (const LibraryPackage& library : libraries) {
    signature += base::Utf16ToUtf8(library.name) + "/" + std::to_string(library.version) + "/" +
                 std::to_string(library.size) + ";";
  }
  return signature;
}

}  // namespace

CGalleryStore::CGalleryStore(std::u16string dataFolder) : m_dataFolder(std::move(dataFolder)) {}

std::u16string CGalleryStore::ControlFile() const { return Join(m_dataFolder, u"faults.txt"); }
std::u16string CGalleryStore::PackagesFolder() const { return Join(m_dataFolder, u"packages"); }
std::u16string CGalleryStore::IndexFile() const {
  return Join(Join(m_dataFolder, u"index"), u"search.txt");
}

// Only real folders with safe names are considered, in sorted order, and links are skipped; a
// folder without a usable package is left out.
std::vector<LibraryPackage> CGalleryStore::ListLibraries() const {
  std::vector<LibraryPackage> libraries;
  for (const base::FolderEntry& folder : SortedEntries(PackagesFolder())) {
    if (!folder.isFolder || folder.isLink || !base::IsSafeName(folder.name)) continue;
    LibraryPackage library;
    if (FindLibrary(folder.name, &library)) libraries.push_back(std::move(library));
  }
  return libraries;
}

// Picks the highest "<digits>.zip" among the plain files of packages/<name>, opens it for its size
// and adds the description; false when the name is unsafe, the folder cannot be listed, no version
// is found or the package cannot be opened or sized.
bool CGalleryStore::FindLibrary(std::u16string_view name, LibraryPackage* library) const {
  if (!base::IsSafeName(name)) return false;
  std::u16string folder = Join(PackagesFolder(), name);
  std::vector<base::FolderEntry> entries;
  if (!base::ListFolder(folder, &entries)) return false;
  LibraryPackage found;
  for (const base::FolderEntry& entry : entries) {
    int64_t version = entry.isFolder || entry.isLink ? 0 : PackageVersion(entry.name);
    if (version > found.version) {
      found.version = version;
      found.path = Join(folder, entry.name);
    }
  }
  base::CFile package;
  if (found.version == 0 || !package.OpenForReading(found.path)) return false;
  int64_t size = package.Size();
  if (size < 0) return false;
  found.size = static_cast<uint64_t>(size);
  found.name = name;
  std::string describe;
  // A missing or unreadable describe.txt leaves the description empty; a UTF-8 byte-order mark is
  // dropped before decoding.
  if (base::ReadWholeFile(Join(folder, u"describe.txt"), &describe, kMaxDescribeBytes)) {
    if (describe.substr(0, 3) == "\xEF\xBB\xBF") describe.erase(0, 3);
    found.describe = DecodeOutsideText(describe);
  }
  *library = std::move(found);
  return true;
}

std::string CGalleryStore::CatalogueXml(std::string_view baseUrl) const {
  std::string xml(kXmlDeclaration);
  xml += "<root>\n";
  // One <item> per library; the url names the package by library, and AnswerPackage serves its
  // newest version.
  for (const LibraryPackage& library : ListLibraries()) {
    xml += "<item>";
    AppendElement(&xml, "name", library.name);
    AppendElement(&xml, "url",
                  base::Utf8ToUtf16(baseUrl) + u"/packages/" + library.name + u".zip");
    AppendElement(&xml, "ver", base::Utf8ToUtf16(std::to_string(library.version)));
    AppendElement(&xml, "size", base::Utf8ToUtf16(std::to_string(library.size)));
    AppendElement(&xml, "describe", library.describe);
    xml += "</item>\n";
  }
  xml += "</root>\n";
  return xml;
}

std::string CGalleryStore::SearchXml(std::u16string_view text,
                                     const std::vector<std::u16string>& excepts,
                                     std::string_view baseUrl) {
  std::shared_ptr<const SearchIndex> index = CurrentIndex();
  std::string xml(kXmlDeclaration);
  xml += "<root>\n";
  for (const IndexedBlock* block : MatchBlocks(*index, text, excepts, kMaxSearchResults)) {
    xml += "<item";
    AppendAttribute(&xml, "filename", block->file);
    AppendAttribute(&xml, "classify", block->library);
    AppendAttribute(&xml, "subclass", block->category);
    AppendAttribute(&xml, "download_url",
                    base::Utf8ToUtf16(baseUrl) + u"/blocks/" + block->library + u"/" +
                        block->category + u"/" + block->file);
    AppendAttribute(&xml, "size", base::Utf8ToUtf16(std::to_string(block->size)));
    xml += "/>\n";
  }
  xml += "</root>\n";
  return xml;
}

bool CGalleryStore::ReadBlock(std::u16string_view library, std::u16string_view category,
                              std::u16string_view file, std::string* bytes) const {
  LibraryPackage package;
  // The category and file are checked here and the library inside FindLibrary, so all three parts
  // are safe names before the zip entry name is built.
  if (!base::IsSafeName(category) || !base::IsSafeName(file) || !EndsWithDwg(file) ||
      !FindLibrary(library, &package)) {
    return false;
  }
  // Zip entries use "/" whatever the platform, so "Doors/Single/d1.dwg" names the entry.
  std::u16string entry = std::u16string(library) + u"/" + std::u16string(category) + u"/" +
                         std::u16string(file);
  return ReadZipEntry(package.path, entry, kMaxBlockBytes, bytes);
}

UploadResult CGalleryStore::StoreUpload(std::u16string_view user, std::u16string_view parentDir,
                                        std::u16string_view fileName, std::string_view content,
                                        int64_t cap) const {
  // Names are checked before size, so an unsafe name is refused as kBadName even when the file is
  // too large.
  if (!base::IsSafeName(user) || !base::IsSafeName(fileName)) return UploadResult::kBadName;
  std::u16string folder = Join(Join(m_dataFolder, u"uploads"), user);
  // parent_dir is accepted only when JoinInsideRoot can join it under the user's folder; it then
  // replaces that folder as the target.
  if (!parentDir.empty() && !base::JoinInsideRoot(folder, parentDir, &folder)) {
    return UploadResult::kBadName;
  }
  if (static_cast<int64_t>(content.size()) > cap) return UploadResult::kTooLarge;
  // Folders are created on demand; an upload with the same name replaces the earlier file.
  if (!base::CreateFolders(folder) ||
      !base::WriteFileAtomically(Join(folder, fileName), content)) {
    return UploadResult::kNotWritten;
  }
  return UploadResult::kStored;
}

PublishResult CGalleryStore::Publish(const std::u16string& libraryFolder, std::u16string name,
                                     const std::u16string* describe) {
  PublishResult result;
  // With no name given, the last path component is used: "C:\libs\Doors\" gives "Doors".
  // find_last_of returns npos when there is no separator, and npos + 1 is 0, so the whole folder
  // string is used.
  if (name.empty()) {
    std::u16string_view folder = libraryFolder;
    while (!folder.empty() && (folder.back() == u'/' || folder.back() == u'\\')) {
      folder.remove_suffix(1);
    }
    name = folder.substr(folder.find_last_of(u"/\\") + 1);
  }
  result.name = name;
  if (!IsPublishableName(name)) {
    result.error = "the library name is not a safe file name in code page 936";
    return result;
  }
  if (!base::FolderExists(libraryFolder)) {
    result.error = "the library folder does not exist";
    return result;
  }

  // The archive opens with a folder entry for the library, then one entry for each category and
  // one for each of its .dwg files, the entries BuildIndex expects.
  std::vector<PackageEntry> entries{{name + u"/", {}}};
  for (const base::FolderEntry& category : SortedEntries(libraryFolder)) {
    if (!category.isFolder) continue;
    // Links and names that fail the check are listed in `skipped`; plain files in the library
    // folder and non-.dwg files in a category are ignored without a note.
    if (category.isLink || !IsPublishableName(category.name)) {
      result.skipped.push_back(category.name);
      continue;
    }
    std::u16string categoryFolder = Join(libraryFolder, category.name);
    entries.push_back({name + u"/" + category.name + u"/", {}});
    for (const base::FolderEntry& block : SortedEntries(categoryFolder)) {
      if (block.isFolder || !EndsWithDwg(block.name)) continue;
      if (block.isLink || !IsPublishableName(block.name)) {
        result.skipped.push_back(category.name + u"/" + block.name);
        continue;
      }
      entries.push_back({name + u"/" + category.name + u"/" + block.name,
                         Join(categoryFolder, block.name)});
      ++result.blocks;
    }
  }
  if (result.blocks == 0) {
    result.error = "no category folder holds a .dwg file";
    return result;
  }

  std::string archive;
  std::u16string failedName;
  // The archive is built entirely in memory before anything in the data folder is touched, so a
  // packing failure leaves the published versions as they were.
  if (!WriteZipArchive(entries, &archive, &failedName)) {
    result.error = "cannot pack " + base::Utf16ToUtf8(failedName);
    return result;
  }
  LibraryPackage current;
  // One past the newest version found: a library at 3.zip gets 4.zip, and a new library gets
  // 1.zip.
  result.version = FindLibrary(name, &current) ? current.version + 1 : 1;
  std::u16string packageFolder = Join(PackagesFolder(), name);
  std::u16string package =
      Join(packageFolder, base::Utf8ToUtf16(std::to_string(result.version)) + u".zip");
  // describe.txt is written only when a description is given; otherwise any earlier one remains.
  if (!base::CreateFolders(packageFolder) || !base::WriteFileAtomically(package, archive) ||
      (describe &&
       !base::WriteFileAtomically(Join(packageFolder, u"describe.txt"), base::Utf16ToUtf8(*describe)))) {
    result.error = "cannot write the package into the data folder";
    return result;
  }
  // Older versions are never served again; a download already running keeps its open file.
  std::vector<base::FolderEntry> files;
  // A failed listing or a failed removal is ignored; the new version is already in place.
  base::ListFolder(packageFolder, &files);
  for (const base::FolderEntry& file : files) {
    int64_t version = file.isFolder ? 0 : PackageVersion(file.name);
    if (version > 0 && version < result.version) base::RemoveFile(Join(packageFolder, file.name));
  }
  result.published = true;
  return result;
}

void CGalleryStore::BuildIndex(const std::vector<LibraryPackage>& libraries,
                               SearchIndex* index) const {
  for (const LibraryPackage& library : libraries) {
    std::vector<ZipEntryInfo> entries;
    // A package that cannot be listed adds nothing to the index.
    if (!ListZipArchive(library.path, &entries)) continue;
    for (const ZipEntryInfo& entry : entries) {
      if (entry.isFolder) continue;
      // Only "<library>/<category>/<name>.dwg": the shape the gallery installs.
      std::u16string_view name = entry.name;
      size_t first = name.find(u'/');
      // `second` stays npos when there is no first slash, which the check below rejects.
      size_t second = first == std::u16string_view::npos ? first : name.find(u'/', first + 1);
      // Exactly three parts whose first equals the library name: "Doors/Single/d1.dwg" passes for
      // library "Doors", while "Doors/Single/x/d1.dwg" and "Other/Single/d1.dwg" do not.
      if (second == std::u16string_view::npos || name.find(u'/', second + 1) != name.npos ||
          name.substr(0, first) != library.name) {
        continue;
      }
      IndexedBlock block{library.name, std::u16string(name.substr(first + 1, second - first - 1)),
                         std::u16string(name.substr(second + 1)), entry.size};
      if (base::IsSafeName(block.category) && base::IsSafeName(block.file) &&
          EndsWithDwg(block.file)) {
        index->blocks.push_back(std::move(block));
      }
    }
  }
}

std::shared_ptr<const SearchIndex> CGalleryStore::CurrentIndex() {
  // Every call lists the packages again, so a version published by another instance changes the
  // signature and forces the index to be rebuilt.
  std::vector<LibraryPackage> libraries = ListLibraries();
  std::string signature = Signature(libraries);
  {
    std::lock_guard<std::mutex> lock(m_indexMutex);
    // The lock is held only around the cached pointer; reading or building happens without it, so
    // two callers may build at once and the later assignment wins.
    if (m_index && m_index->signature == signature) return m_index;
  }
  auto index = std::make_shared<SearchIndex>();
  std::string stored;
  // The stored index is used only if it reads, parses and carries the current signature; anything
  // else is discarded and rebuilt.
  if (!base::ReadWholeFile(IndexFile(), &stored, kMaxIndexBytes) ||
      !ParseSearchIndex(stored, index.get()) || index->signature != signature) {
    // Another instance may be rebuilding at the same time; both write the same text.
    *index = SearchIndex{signature, {}};
    BuildIndex(libraries, index.get());
    // Failures to create the folder or write the file are ignored; the index just built is still
    // returned and cached.
    base::CreateFolders(Join(m_dataFolder, u"index"));
    base::WriteFileAtomically(IndexFile(), FormatSearchIndex(*index));
  }
  std::lock_guard<std::mutex> lock(m_indexMutex);
  // Callers hold a shared pointer to a const index, so a search already running keeps its index
  // when this one replaces it.
  m_index = index;
  return index;
}

}  // namespace galleryservice
