// The library catalogue: the libraries the gallery web service publishes, one entry each with
// its package address, version and size. Kept in AllGalleryType.xml below the library root,
// fetched from the service at the first start and refreshed in the background afterwards.
#pragma once

#include <string>
#include <vector>

class CXmlDocument;

namespace gallery {

class CHttpClient;

struct CatalogueEntry {
  std::u16string name;      // library folder name and display name
  std::u16string url;       // address of the zip package
  std::u16string ver;       // version, a decimal integer as text
  std::u16string size;      // package size in bytes, decimal text
  std::u16string describe;  // shown by the library selector
};

inline constexpr char16_t kCataloguePath[] = u"/oss/gallery_download_url";

inline std::u16string CatalogueFilePathOf(const std::u16string& libraryRoot) {
  return libraryRoot + u"\\AllGalleryType.xml";
}

// The entries of a parsed catalogue in file order ("root" holding "item" elements). An item's
// children may come in any order and each is optional; of a repeated child the last counts.
// An item whose name cannot be one library folder (IsLibraryName) is left out: the name
// becomes a folder that a download replaces.
std::vector<CatalogueEntry> CatalogueEntriesOf(CXmlDocument& document);

// A name that may become a library folder: a safe file name other than the favourites'.
bool IsLibraryName(const std::u16string& name);

// With an empty text, reads the catalogue file. With a text: when it is catalogue markup
// (well-formed, document element "root") it replaces the file (atomically) and is used,
// otherwise the file is read instead. The entries
// found are appended to `catalogue`. A missing or broken file adds nothing.
void LoadCatalogue(const std::u16string& cataloguePath, const std::u16string& text,
                   std::vector<CatalogueEntry>* catalogue);

// The entry of that exact name, or an entry with all five fields empty.
CatalogueEntry FindCatalogueEntry(const std::vector<CatalogueEntry>& catalogue,
                                  const std::u16string& name);

// The address of the catalogue at the service (`serviceUrl` without the path).
std::u16string CatalogueUrlOf(const std::u16string& serviceUrl);

// Posts the empty form that asks the service for its catalogue. The reply is empty unless
// the post succeeded.
bool FetchCatalogue(CHttpClient& client, const std::u16string& serviceUrl, std::u16string* reply);

// The background refresh: fetches the catalogue and, when the reply is catalogue markup,
// replaces the file with it (an error page never takes the place of a catalogue). The catalogue in
// memory stays as it is until the next start.
bool RefreshCatalogueFile(CHttpClient& client, const std::u16string& serviceUrl,
                          const std::u16string& cataloguePath);

}  // namespace gallery
