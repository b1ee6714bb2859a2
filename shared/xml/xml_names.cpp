/*
 * Reads a tag's name and its attribute values straight from the UTF-16 text, using the scanner's
 * character classes rather than any parsed tree. ReadName and FindAttribute both skip leading
 * whitespace and then stop a name at a kNameStop character. FindAttribute then walks the attribute
 * tokens up to `limit` and tests each name with NameMatches. The results are views into the text,
 * so they are valid only while that text lives.
 */
#include "shared/xml/xml_names.h"

#include "shared/xml/xml_scanner.h"

namespace xml_detail {

namespace {

char16_t LowerAscii(char16_t c) {
  // Adding 32 maps A-Z onto a-z and leaves every other unit alone, so letters outside ASCII never
  // compare case-insensitively.
  return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

size_t SkipWhitespace(std::u16string_view text, size_t pos, size_t limit) {
  while (pos < limit && IsWhitespace(text[pos])) ++pos;
  return pos;
}

size_t SkipUntilClass(std::u16string_view text, size_t pos, size_t limit, uint8_t stop) {
  while (pos < limit && !(ClassOf(text[pos]) & stop)) ++pos;
  return pos;
}

}  // namespace

std::u16string_view ReadName(std::u16string_view text, size_t namePos) {
  size_t begin = SkipWhitespace(text, namePos, text.size());
  size_t end = SkipUntilClass(text, begin, text.size(), kNameStop);
  return text.substr(begin, end - begin);
}

bool NameMatches(std::u16string_view name, std::u16string_view requested, NameCase nameCase) {
  if (name.empty() || requested.empty() || requested[0] == u'/') return false;
  // A name longer than the requested text cannot be a prefix of it.
  if (name.size() > requested.size()) return false;
  bool exact = nameCase == NameCase::kExact;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t a = name[i], b = requested[i];
    if (a == b) {
      // Once a unit of 128 or above has matched, every later unit must match exactly. For example,
      // name "éA" against requested "éa" fails at 'A' even under kIgnoreAscii.
      if (a >= 128) exact = true;
      continue;
    }
    if (exact || LowerAscii(a) != LowerAscii(b)) return false;
  }
  // Here `name` is a prefix of `requested`. The unit after the prefix decides the match: name "id"
  // matches "id=x" and "id[2]", but not "identity".
  if (requested.size() == name.size()) return true;
  char16_t after = requested[name.size()];
  return after == u' ' || after == u'/' || after == u'=' || after == u'[' || after == u']';
}

std::optional<std::u16string_view> FindAttribute(std::u16string_view text, size_t namePos,
                                                 size_t limit, std::u16string_view requested,
                                                 NameCase nameCase) {
  // The limit is clamped so that no index below can pass the end of the text.
  if (limit > text.size()) limit = text.size();
  // This skips the tag's own name first, so that the name is never mistaken for an attribute.
  size_t pos = SkipUntilClass(text, SkipWhitespace(text, namePos, limit), limit, kNameStop);
  // Tokens: a quoted string, "=", a value after "=", or an attribute name.
  std::optional<std::u16string_view> pendingName;
  bool afterEquals = false;
  // Trace for `<p id="a" hidden>` with requested "hidden": "p" is skipped, "id" becomes pending,
  // "=" sets afterEquals, the value "a" is read and dropped because "id" does not match, "hidden"
  // becomes pending, and at ">" it matches and is returned as its own value.
  for (;;) {
    pos = SkipWhitespace(text, pos, limit);
    if (pos >= limit) break;
    char16_t c = text[pos];
    if (afterEquals) {
      std::u16string_view value;
      if (c == u'"' || c == u'\'') {
        size_t close = text.find(c, pos + 1);
        // An unclosed quote, or one closed beyond the limit, makes the value run to the limit. The
        // position then lands past the limit, which ends the loop.
        if (close == std::u16string_view::npos || close > limit) close = limit;
        value = text.substr(pos + 1, close - pos - 1);
        pos = close + 1;
      } else {
        size_t end = pos;
        while (end < limit && !IsWhitespace(text[end]) && text[end] != u'>') ++end;
        value = text.substr(pos, end - pos);
        pos = end;
      }
      // A value whose name does not match is dropped along with the name.
      if (pendingName && NameMatches(*pendingName, requested, nameCase)) return value;
      pendingName.reset();
      afterEquals = false;
      continue;
    }
    if (c == u'=') {
      afterEquals = true;
      ++pos;
      continue;
    }
    // A name written without "=" is its own value.
    if (pendingName && NameMatches(*pendingName, requested, nameCase)) return pendingName;
    pendingName.reset();
    // "/", ">" and "?" end the attribute list. The name before them has already been tested above.
    if (c == u'/' || c == u'>' || c == u'?') break;
    if (c == u'"' || c == u'\'') {
      size_t close = text.find(c, pos + 1);
      // A quoted string with no "=" before it is skipped whole, so its contents are never read as
      // names.
      pos = (close == std::u16string_view::npos || close >= limit) ? limit : close + 1;
      continue;
    }
    // Attribute names end at whitespace, /, =, > or ?, so "a=b" yields the name "a" and leaves "="
    // as the next token.
    size_t end = SkipUntilClass(text, pos, limit, kAttributeNameStop);
    pendingName = text.substr(pos, end - pos);
    pos = end;
  }
  if (pendingName && NameMatches(*pendingName, requested, nameCase)) {
    // Reaching the limit right after "=" (as in `x=`) gives an empty value; a bare name at the end
    // is its own value.
    return afterEquals ? std::u16string_view() : *pendingName;
  }
  return std::nullopt;
}

}  // namespace xml_detail
