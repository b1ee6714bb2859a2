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
  TextTranscoder(std::u16string_view source_encoding, std::u16string_view target_encoding);

  int source_code_page() const { return source_; }
  int target_code_page() const { return target_; }
  // Bytes per unit: 2 for UTF-16, 4 for UTF-32 (65005), else 1.
  int source_unit_size() const { return UnitSize(source_); }
  int target_unit_size() const { return UnitSize(target_); }

  // Converts `source_units` units. Without a target buffer returns how many
  // target units the conversion needs; with one writes at most
  // `target_capacity` units and returns how many it wrote.
  int64_t Convert(const void* source, int64_t source_units, void* target, int64_t target_capacity);
  // After Convert: some character could not be represented in the target
  // (reported only where the platform's converter can tell).
  bool lost() const { return lost_; }

 private:
  static int UnitSize(int code_page);

  int source_;
  int target_;
  bool lost_ = false;
};
