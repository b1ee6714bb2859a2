// Rules for the names users give to favourites folders and blocks.
#pragma once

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

}  // namespace dx
