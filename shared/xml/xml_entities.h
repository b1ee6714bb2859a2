// Entity references: decoding of named (HTML 4.01 plus "apos") and numeric
// references in values and text, and encoding of the few characters that
// markup reserves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xml_detail {

enum class EntityContext { kText, kAttribute };

std::u16string DecodeEntities(std::u16string_view text);
// Appends the decoded form of `text` to `out`.
void AppendDecodedEntities(std::u16string& out, std::u16string_view text);

// Text: & < > become references. Attribute values: also " and '.
std::u16string EncodeEntities(std::u16string_view text, EntityContext context);

// Character code of a named reference (name without & and ;), or 0 when the
// name is unknown. Case is ignored; of two names that differ only in case the
// one written exactly so wins (&Dagger; is U+2021, &dagger; U+2020), else the
// one whose first letter has the same case.
uint32_t LookUpNamedReference(std::u16string_view name);

struct NamedReference {
  const char* name;
  uint16_t code;
};
// All 253 names, for tests.
const NamedReference* NamedReferences(size_t* count);

}  // namespace xml_detail
