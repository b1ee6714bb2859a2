// The host program's script language, one command per line:
//   command argument "argument with blanks" key=value key="value with blanks"
// Blank lines and lines starting with "#" are skipped. Arguments are UTF-8.
// Parsing and the launch markup are portable so they are tested natively.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace host {

struct ScriptCommand {
  std::string name;
  std::vector<std::string> arguments;
};

// False for blank and comment lines. A quote left open runs to the line end.
bool ParseScriptLine(const std::string& line, ScriptCommand& command);

// "key=value" split at the first "="; false when there is none.
bool SplitKeyValue(const std::string& argument, std::string& key, std::string& value);

// The gallery's launch markup: one "run" element with the attributes in the
// given order, double-quoted, written with "," for "<" and "." for ">".
std::u16string BuildLaunchMarkup(
    const std::vector<std::pair<std::u16string, std::u16string>>& attributes);

}  // namespace host
