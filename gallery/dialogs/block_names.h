// Rules for the names users give to favourites folders and blocks.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dx {

// True when the name holds a character that cannot appear in a block or
// folder name: ? 、 \ / * " < > | % : ； ; & . 。 or the doubled
// punctuation "……" and "——" (a single … or — is fine).
bool ContainsSpecialCharacters(std::u16string_view name);

// The name without blanks (spaces, tabs, line breaks, ideographic spaces) at
// either end.
std::u16string TrimBlanks(std::u16string_view name);

// The file name a collected block is stored under: ASCII letters lower-cased,
// ".dwg" appended unless the lower-cased name already ends in it.
std::u16string CollectedBlockFileName(std::u16string_view name);

// What the confirm button of the folder dialogs does with the typed name.
enum class FolderNameOutcome {
  kNothing,            // empty after trimming: the dialog stays as it is
  kCancel,             // renaming to the old name: ends with Cancel
  kSpecialCharacters,  // error state 2
  kNameExists,         // error state 1
  kAccept,             // ends with OK; the name is the trimmed text
};

struct FolderNameRequest {
  std::u16string_view typed;
  std::u16string_view parentFolder;
  std::u16string_view extension;  // ".dwg" when renaming a block file, else empty
  const std::u16string* oldName;  // set when renaming, null for a new folder
};

struct FolderNameDecision {
  FolderNameOutcome outcome = FolderNameOutcome::kNothing;
  std::u16string name;  // the trimmed text
};

// `exists` answers whether a file or folder of the given full path exists.
FolderNameDecision DecideFolderName(const FolderNameRequest& request,
                                    const std::function<bool(const std::u16string&)>& exists);

}  // namespace dx
