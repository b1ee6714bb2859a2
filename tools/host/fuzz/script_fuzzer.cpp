// Arbitrary script lines through the host's command parser.
#include <algorithm>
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
  // Any arguments of start-update give a command line or name the one that is refused.
  host::UpdateLaunch launch;
  std::string bad = "\x01";
  if (host::BuildUpdateLaunch(command.arguments, &launch, &bad)
          ? launch.commandLine.find(u"&signal") == std::u16string::npos
          : std::find(command.arguments.begin(), command.arguments.end(), bad) ==
                command.arguments.end()) {
    __builtin_trap();
  }
  return 0;
}
