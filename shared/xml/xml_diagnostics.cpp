/*
 * Builds the diagnostics markup as a flat run of empty elements. AddDiagnostic appends a new
 * entry, and UpdateDiagnostic edits or extends the first entry with a given name in place. Both do
 * nothing once the markup has reached kDiagnosticsLimit. Entry names and keys are widened from
 * ASCII as they are, while values pass through attribute entity encoding.
 */
#include "shared/xml/xml_diagnostics.h"

#include "shared/xml/xml_entities.h"

namespace xml_detail {

std::u16string AsciiToUtf16(std::string_view ascii) {
  // Each char is widened by value, which is only meaningful for ASCII.
  return std::u16string(ascii.begin(), ascii.end());
}

// The number is written in decimal, for example -5 becomes "-5".
DiagnosticAttribute::DiagnosticAttribute(std::string_view keyIn, int64_t number)
    : key(keyIn), value(AsciiToUtf16(std::to_string(number))) {}

namespace {

void AppendAttribute(std::u16string& out, const DiagnosticAttribute& attribute) {
  out += u' ';
  out.append(attribute.key.begin(), attribute.key.end());
  out += u"=\"";
  out += EncodeEntities(attribute.value, EntityContext::kAttribute);
  out += u'"';
}

// Offset of the first "<entry" that is followed by a space or "/", or npos.
size_t FindEntry(const std::u16string& markup, std::string_view entry) {
  std::u16string open = u"<" + AsciiToUtf16(entry);
  // Requiring a space or "/" after the name keeps "<read" from matching "<reader ...".
  for (size_t at = markup.find(open); at != std::u16string::npos; at = markup.find(open, at + 1)) {
    size_t after = at + open.size();
    if (after < markup.size() && (markup[after] == u' ' || markup[after] == u'/')) return at;
  }
  return std::u16string::npos;
}

}  // namespace

void AddDiagnostic(std::u16string& markup, std::string_view entry,
                   std::initializer_list<DiagnosticAttribute> attributes) {
  // The limit is checked only before writing, so the last entry may carry the markup past it.
  if (markup.size() >= kDiagnosticsLimit) return;
  markup += u'<';
  markup.append(entry.begin(), entry.end());
  for (const DiagnosticAttribute& attribute : attributes) AppendAttribute(markup, attribute);
  markup += u"/>";
}

void UpdateDiagnostic(std::u16string& markup, std::string_view entry,
                      const DiagnosticAttribute& attribute) {
  if (markup.size() >= kDiagnosticsLimit) return;
  size_t at = FindEntry(markup, entry);
  if (at == std::u16string::npos) return;
  // Entries hold no ">" of their own: values are encoded.
  size_t close = markup.find(u"/>", at);
  // The leading space keeps "length" from matching inside a key such as "xlength".
  std::u16string key = u" " + AsciiToUtf16(attribute.key) + u"=\"";
  size_t keyAt = markup.find(key, at);
  // A key found after this entry's "/>" belongs to a later entry, so it counts as missing.
  if (keyAt == std::u16string::npos || keyAt > close) {
    std::u16string added;
    AppendAttribute(added, attribute);
    // The new attribute goes just before "/>", after the entry's last attribute.
    markup.insert(close, added);
    return;
  }
  size_t valueAt = keyAt + key.size();
  size_t valueEnd = markup.find(u'"', valueAt);
  // The value ends at the next quote, which is the one closing this value.
  markup.replace(valueAt, valueEnd - valueAt,
                 EncodeEntities(attribute.value, EntityContext::kAttribute));
}

}  // namespace xml_detail
