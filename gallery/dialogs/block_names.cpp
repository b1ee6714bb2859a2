/*
 * Implements the naming rules for favourites folders and collected blocks: a forbidden-character
 * check, trimming of blanks, the stored file name of a collected block, and the decision the
 * folder dialogs take on a typed name. DecideFolderName chains the others in a fixed order. It
 * trims, compares with the old name, checks characters, and only then calls the caller's `exists`
 * callback, so a name refused earlier never reaches the file system.
 */
#include "gallery/dialogs/block_names.h"

namespace dx {

bool ContainsSpecialCharacters(std::u16string_view name) {
  static constexpr std::u16string_view kForbidden = u"?\u3001\\/*\"<>|%:\uFF1B;&.\u3002";
  // One character from the set is enough to refuse the name, while the two punctuation marks need
  // a substring search because either one alone is allowed.
  if (name.find_first_of(kForbidden) != std::u16string_view::npos) return true;
  return name.find(u"\u2026\u2026") != std::u16string_view::npos ||
         name.find(u"\u2014\u2014") != std::u16string_view::npos;
}

namespace {

// Blanks are the ASCII whitespace characters plus the ideographic space U+3000; other Unicode
// spaces are kept as part of the name.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' ||
         c == u'\u3000';
}

}  // namespace

std::u16string TrimBlanks(std::u16string_view name) {
  size_t begin = 0;
  size_t end = name.size();
  while (begin < end && IsBlank(name[begin])) ++begin;
  while (end > begin && IsBlank(name[end - 1])) --end;
  // When every character is blank, `begin` meets `end` and the result is empty; for example, three
  // spaces give an empty string.
  return std::u16string(name.substr(begin, end - begin));
}

std::u16string CollectedBlockFileName(std::u16string_view name) {
  std::u16string file(name);
  for (char16_t& c : file) {
    // Only ASCII A–Z are lowered, so letters outside ASCII keep their case.
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  }
  constexpr std::u16string_view kExtension = u".dwg";
  // The suffix test runs on the lowered text, so "DOOR.DWG" becomes "door.dwg" with no second
  // extension, while "x.dwgx" becomes "x.dwgx.dwg".
  if (file.size() < kExtension.size() ||
      std::u16string_view(file).substr(file.size() - kExtension.size()) != kExtension) {
    file += kExtension;
  }
  return file;
}

FolderNameDecision DecideFolderName(const FolderNameRequest& request,
                                    const std::function<bool(const std::u16string&)>& exists) {
  FolderNameDecision decision;
  decision.name = TrimBlanks(request.typed);
  if (decision.name.empty()) {
    decision.outcome = FolderNameOutcome::kNothing;
  } else if (request.oldName != nullptr && decision.name == *request.oldName) {
    decision.outcome = FolderNameOutcome::kCancel;
  } else if (ContainsSpecialCharacters(decision.name)) {
    decision.outcome = FolderNameOutcome::kSpecialCharacters;
  } else {
    // The path is parent, backslash, trimmed name, then extension; for example, parent C:\fav,
    // name door and extension .dwg give C:\fav\door.dwg.
    std::u16string path(request.parentFolder);
    path += u'\\';
    path += decision.name;
    path += request.extension;
    decision.outcome = exists(path) ? FolderNameOutcome::kNameExists : FolderNameOutcome::kAccept;
  }
  return decision;
}

}  // namespace dx
