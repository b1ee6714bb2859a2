// Arbitrary command lines (the bytes taken as UTF-16 code units) through the
// launch markup reader: no crash, and without the handshake no host.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "gallery/app/core/launch_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string commandLine(size / 2, u'\0');
  if (!commandLine.empty()) std::memcpy(commandLine.data(), data, commandLine.size() * 2);
  gallery::LaunchParameters parameters = gallery::ParseLaunchCommandLine(commandLine);
  if (commandLine.find(u"VOZAZEV20190707") == std::u16string::npos &&
      commandLine.find(u"&") == std::u16string::npos &&  // entities could spell the flag
      (parameters.hostWindow != 0 || !parameters.categoryPath.empty() ||
       !parameters.search.empty() || !parameters.oper.empty())) {
    __builtin_trap();
  }
  gallery::ParseHostWindow(commandLine);
  return 0;
}
