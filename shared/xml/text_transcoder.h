// Conversion between encodings named by strings. UTF-16, UTF-8 and the
// component's own UTF-32 (code page 65005) are converted here; every other
// code page goes to the platform's converter (the Windows code page
// functions, iconv elsewhere). A code page the converter does not know is
// treated like an unknown name: as the system code page.
#pragma once

#include <cstdint>
#include <string_view>

class TextTranscoder {
 public:
  TextTranscoder(std::u16string_view sourceEncoding, std::u16string_view targetEncoding);

  int SourceCodePage() const { return m_source; }
  int TargetCodePage() const { return m_target; }
  // Bytes per unit: 2 for UTF-16, 4 for UTF-32 (65005), else 1.
  int SourceUnitSize() const { return UnitSize(m_source); }
  int TargetUnitSize() const { return UnitSize(m_target); }

  // Converts `sourceUnits` units. Without a target buffer returns how many
  // target units the conversion needs; with one writes at most
  // `targetCapacity` units and returns how many it wrote.
  int64_t Convert(const void* source, int64_t sourceUnits, void* target, int64_t targetCapacity);
  // After Convert: some character could not be represented in the target
  // (reported only where the platform's converter can tell).
  bool Lost() const { return m_lost; }

 private:
  static int UnitSize(int codePage);

  int m_source;
  int m_target;
  bool m_lost = false;
};
