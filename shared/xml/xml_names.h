// Reading names and attribute values back from the text of a tag, and the
// rule by which a requested name matches a name in the text.
#pragma once

#include <optional>
#include <string_view>

namespace xml_detail {

enum class NameCase { kExact, kIgnoreAscii };

// The name of the tag whose name begins at or after `namePos` (leading
// whitespace skipped), up to whitespace or one of ! " ' / ; < = > ? \.
std::u16string_view ReadName(std::u16string_view text, size_t namePos);

// True when `name` equals the start of `requested` and `requested` ends there
// or goes on with a space, /, =, [ or ]. A requested name that begins with /
// matches nothing. kIgnoreAscii treats A-Z and a-z as equal until a matching
// character of 128 or above, after which the comparison is exact.
bool NameMatches(std::u16string_view name, std::u16string_view requested, NameCase nameCase);

// The raw (not entity-decoded) value of the attribute `requested` in the tag
// whose name begins at `namePos`, reading no further than `limit`. An
// attribute without "=" has its own name as its value.
std::optional<std::u16string_view> FindAttribute(std::u16string_view text, size_t namePos,
                                                 size_t limit, std::u16string_view requested,
                                                 NameCase nameCase);

}  // namespace xml_detail
