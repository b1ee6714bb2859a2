/*
 * Writes and reads the search index text and matches blocks against a search text.
 * FormatSearchIndex emits the header, the signature line and one tab-separated line per block.
 * ParseSearchIndex reverses this into a local index and replaces *index only after every line has
 * parsed, so a rejected file leaves the caller's index as it was. MatchBlocks returns pointers
 * into the given index's blocks, which stay valid only as long as that index is neither changed
 * nor destroyed.
 */
#include "tools/gallery_service/search_index.h"

#include <algorithm>

#include "shared/base/path_check.h"
#include "shared/base/text.h"

namespace galleryservice {

namespace {

constexpr std::string_view kHeader = "gallery search index 1";
constexpr std::string_view kSignaturePrefix = "packages ";

// Consumes the line and its "\n". A last line without "\n" takes the rest of the text, and a final
// "\n" leaves the text empty, so no empty block follows it.
std::string_view NextLine(std::string_view* text) {
  size_t end = text->find('\n');
  std::string_view line = text->substr(0, end);
  text->remove_prefix(end == std::string_view::npos ? text->size() : end + 1);
  return line;
}

bool ParseName(std::string_view field, std::u16string* name) {
  // A name must be valid UTF-8 and pass IsSafeName; any other name rejects the whole file.
  return base::Utf8ToUtf16Strict(field, name) && base::IsSafeName(*name);
}

bool ParseSize(std::string_view field, uint64_t* size) {
  // At most 19 digits, so value*10 cannot overflow: the largest such number,
  // 9,999,999,999,999,999,999, is below the uint64 maximum of 18,446,744,073,709,551,615.
  if (field.empty() || field.size() > 19) return false;
  uint64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  *size = value;
  return true;
}

}  // namespace

std::string FormatSearchIndex(const SearchIndex& index) {
  std::string text = std::string(kHeader) + "\n" + std::string(kSignaturePrefix) + index.signature + "\n";
  for (const IndexedBlock& block : index.blocks) {
    text += base::Utf16ToUtf8(block.library) + "\t" + base::Utf16ToUtf8(block.category) + "\t" +
            base::Utf16ToUtf8(block.file) + "\t" + std::to_string(block.size) + "\n";
  }
  return text;
}

bool ParseSearchIndex(std::string_view text, SearchIndex* index) {
  if (NextLine(&text) != kHeader) return false;
  std::string_view signature = NextLine(&text);
  if (signature.substr(0, kSignaturePrefix.size()) != kSignaturePrefix) return false;
  SearchIndex parsed;
  parsed.signature = signature.substr(kSignaturePrefix.size());
  while (!text.empty()) {
    std::string_view line = NextLine(&text);
    // Each of the four cuts takes the text up to the next tab. A line with only three fields
    // leaves the fourth empty, which ParseSize rejects. A fifth field remains in `line` and fails
    // the !line.empty() test.
    std::string_view fields[4];
    for (std::string_view& field : fields) {
      size_t tab = line.find('\t');
      field = line.substr(0, tab);
      line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
    }
    IndexedBlock block;
    if (!line.empty() || !ParseName(fields[0], &block.library) ||
        !ParseName(fields[1], &block.category) || !ParseName(fields[2], &block.file) ||
        !ParseSize(fields[3], &block.size)) {
      return false;
    }
    parsed.blocks.push_back(std::move(block));
  }
  *index = std::move(parsed);
  return true;
}

std::vector<const IndexedBlock*> MatchBlocks(const SearchIndex& index, std::u16string_view text,
                                             const std::vector<std::u16string>& excepts,
                                             size_t limit) {
  std::vector<const IndexedBlock*> found;
  // An empty text would be contained in every name, so it matches nothing instead.
  if (text.empty()) return found;
  for (const IndexedBlock& block : index.blocks) {
    // The limit is checked before each block, so at most `limit` blocks are returned, and none
    // when the limit is 0.
    if (found.size() >= limit) break;
    std::u16string_view stem = block.file;
    // The stem ends at the last dot, so "M8 bolt.dwg" is searched as "M8 bolt" and "a.b.dwg" as
    // "a.b". A name without a dot is searched whole.
    size_t dot = stem.rfind(u'.');
    if (dot != std::u16string_view::npos) stem = stem.substr(0, dot);
    if (base::FindIgnoringAsciiCase(stem, text) == std::u16string_view::npos) continue;
    // Library names are compared exactly with each entry of `excepts`.
    if (std::find(excepts.begin(), excepts.end(), block.library) != excepts.end()) continue;
    found.push_back(&block);
  }
  return found;
}

}  // namespace galleryservice
