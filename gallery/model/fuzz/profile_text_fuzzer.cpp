// INI text of arbitrary bytes: the first line names the section and key
// ("section|key"), the rest is the file. Reading and changing must not crash
// and a value written must read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gallery/model/profile_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  std::string names = input.substr(0, newline);
  std::string text = newline == std::string::npos ? std::string() : input.substr(newline + 1);
  size_t bar = names.find('|');
  std::string section = names.substr(0, bar);
  std::string key = bar == std::string::npos ? "k" : names.substr(bar + 1);
  std::string value;
  gallery::FindProfileValue(text, section, key, value);
  std::string changed = gallery::SetProfileValue(text, section, key, "fuzz");
  // A key or section that cannot be written as a line has no round trip.
  bool writable = key.find_first_of("=\r\n[") == std::string::npos && !key.empty() &&
                  section.find_first_of("]\r\n") == std::string::npos &&
                  key.find_first_not_of(" \t") != std::string::npos &&
                  section.find_first_not_of(" \t") != std::string::npos;
  if (writable && gallery::FindProfileValue(changed, section, key, value) && value != "fuzz") {
    __builtin_trap();
  }
  return 0;
}
