// Arbitrary script lines through the host's command parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  host::ScriptCommand command;
  if (host::ParseScriptLine(line, command) && command.name.empty() && command.arguments.empty()) {
    __builtin_trap();  // a command line always has a name token
  }
  for (const std::string& argument : command.arguments) {
    std::string key, value;
    host::SplitKeyValue(argument, key, value);
  }
  return 0;
}
