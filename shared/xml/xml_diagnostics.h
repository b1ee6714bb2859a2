// The diagnostics markup: a run of empty elements, one per finding, such as
// <read encoding="UTF-8" length="1180"/>. Written by a small appender rather
// than through a second document, since findings are only ever appended.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace xml_detail {

// Findings stop being recorded once the markup reaches this many characters.
inline constexpr size_t kDiagnosticsLimit = 1000;

struct DiagnosticAttribute {
  DiagnosticAttribute(std::string_view keyIn, std::u16string_view valueIn)
      : key(keyIn), value(valueIn) {}
  DiagnosticAttribute(std::string_view keyIn, int64_t number);

  std::string_view key;
  std::u16string value;
};

// Appends <entry key="value" .../>; values are encoded as attribute values.
void AddDiagnostic(std::u16string& markup, std::string_view entry,
                   std::initializer_list<DiagnosticAttribute> attributes = {});

// Replaces the value of `key` in the first entry named `entry`; adds the
// attribute after the entry's last one when it is missing.
void UpdateDiagnostic(std::u16string& markup, std::string_view entry,
                      const DiagnosticAttribute& attribute);

std::u16string AsciiToUtf16(std::string_view ascii);

}  // namespace xml_detail
