/*
 * Turns catalogue XML, a "root" element holding "item" elements, into CatalogueEntry values, and
 * moves that markup between the service, the catalogue file and memory. LoadCatalogue takes either
 * a supplied text or the file and appends what CatalogueEntriesOf finds. FetchCatalogue and
 * RefreshCatalogueFile post the empty form to the service, and the refresh saves a reply only when
 * it parses with a "root" element. Each helper that looks for "root" first resets the document's
 * position, so they can run on one document in any order.
 */
#include "gallery/model/catalogue/catalogue.h"

#include "gallery/model/gallery_paths.h"
#include "gallery/net/http_client.h"
#include "shared/base/path_check.h"
#include "shared/xml/xml_document.h"

namespace gallery {
namespace {

// The name of the main element's current child, read from its start tag.
std::u16string_view ChildElementName(const CXmlDocument& document) {
  std::u16string_view text = document.GetText();
  // The entry's start points at the tag's '<', so one past it begins the name, which ends at
  // whitespace, '/' or '>': "<url>" gives "url", "<size/>" gives "size".
  size_t start = size_t(document.Entry(document.ChildPosition()).start) + 1;
  if (start > text.size()) return {};
  size_t end = text.find_first_of(u" \t\r\n/>", start);
  return text.substr(start, end == std::u16string_view::npos ? end : end - start);
}

std::u16string* FieldNamed(CatalogueEntry& entry, std::u16string_view name) {
  if (name == u"name") return &entry.name;
  if (name == u"url") return &entry.url;
  if (name == u"ver") return &entry.ver;
  if (name == u"size") return &entry.size;
  if (name == u"describe") return &entry.describe;
  return nullptr;
}

bool HasRootElement(CXmlDocument& document) {
  document.ResetPosition();
  return document.FindElement(u"root");
}

}  // namespace

std::vector<CatalogueEntry> CatalogueEntriesOf(CXmlDocument& document) {
  std::vector<CatalogueEntry> entries;
  document.ResetPosition();
  if (!document.FindElement(u"root") || !document.EnterElement()) return entries;
  while (document.FindElement(u"item")) {
    CatalogueEntry entry;
    while (document.FindChildElement()) {
      // A repeated child overwrites the earlier one: the last counts.
      if (std::u16string* field = FieldNamed(entry, ChildElementName(document))) {
        *field = document.GetChildText();
      }
    }
    if (IsLibraryName(entry.name)) entries.push_back(std::move(entry));
  }
  return entries;
}

bool IsLibraryName(const std::u16string& name) {
  return base::IsSafeName(name) && name != kFavouritesName;
}

void LoadCatalogue(const std::u16string& cataloguePath, const std::u16string& text,
                   std::vector<CatalogueEntry>* catalogue) {
  CXmlDocument document;
  // A text that fails to parse or lacks "root" falls back to the file, so an empty or error reply
  // never overwrites it.
  bool useText = !text.empty() && document.SetText(text) && HasRootElement(document);
  if (useText) {
    document.SaveFile(cataloguePath);
  } else if (!document.LoadFile(cataloguePath)) {
    return;
  }
  // Entries are appended and earlier contents of `catalogue` stay; a name listed twice stays
  // twice, and FindCatalogueEntry returns the first.
  std::vector<CatalogueEntry> entries = CatalogueEntriesOf(document);
  catalogue->insert(catalogue->end(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
}

CatalogueEntry FindCatalogueEntry(const std::vector<CatalogueEntry>& catalogue,
                                  const std::u16string& name) {
  for (const CatalogueEntry& entry : catalogue) {
    if (entry.name == name) return entry;
  }
  return CatalogueEntry();
}

std::u16string CatalogueUrlOf(const std::u16string& serviceUrl) {
  std::u16string base = serviceUrl;
  while (!base.empty() && base.back() == u'/') base.pop_back();
  return base + kCataloguePath;
}

bool FetchCatalogue(CHttpClient& client, const std::u16string& serviceUrl, std::u16string* reply) {
  reply->clear();
  if (client.PostForm(CatalogueUrlOf(serviceUrl), u"", reply)) return true;
  // A transport keeps what a failed request answered (an error page): not a catalogue.
  reply->clear();
  return false;
}

bool RefreshCatalogueFile(CHttpClient& client, const std::u16string& serviceUrl,
                          const std::u16string& cataloguePath) {
  std::u16string reply;
  if (!FetchCatalogue(client, serviceUrl, &reply)) return false;
  CXmlDocument document;
  if (!document.SetText(reply) || !HasRootElement(document)) return false;
  return document.SaveFile(cataloguePath);
}

}  // namespace gallery
