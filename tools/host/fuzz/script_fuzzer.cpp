// Arbitrary script lines through the host's command parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/host/host_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  host::ScriptCommand command;
  host::ParseScriptLine(line, command);
  // Quotes only group: they never reach a command or an argument.
  if (command.name.find('"') != std::string::npos) __builtin_trap();
  for (const std::string& argument : command.arguments) {
    if (argument.find('"') != std::string::npos) __builtin_trap();
    std::string key, value;
    host::SplitKeyValue(argument, key, value);
  }
  return 0;
}
