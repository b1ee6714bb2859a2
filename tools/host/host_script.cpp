#include "host_script.h"

namespace host {

bool ParseScriptLine(const std::string& line, ScriptCommand& command) {
  command = ScriptCommand();
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    if (tokens.empty() && line[i] == '#') return false;
    std::string token;
    // A token is a run of plain characters and quoted parts: key="a b" is one.
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      if (line[i] == '"') {
        size_t close = line.find('"', i + 1);
        if (close == std::string::npos) close = line.size();
        token.append(line, i + 1, close - i - 1);
        i = close < line.size() ? close + 1 : close;
      } else {
        token.push_back(line[i++]);
      }
    }
    tokens.push_back(token);
  }
  if (tokens.empty()) return false;
  command.name = tokens.front();
  command.arguments.assign(tokens.begin() + 1, tokens.end());
  return true;
}

bool SplitKeyValue(const std::string& argument, std::string& key, std::string& value) {
  size_t equals = argument.find('=');
  if (equals == std::string::npos) return false;
  key = argument.substr(0, equals);
  value = argument.substr(equals + 1);
  return true;
}

std::u16string BuildLaunchMarkup(
    const std::vector<std::pair<std::u16string, std::u16string>>& attributes) {
  std::u16string markup = u",run";
  for (const auto& [key, value] : attributes) markup += u" " + key + u"=\"" + value + u"\"";
  return markup + u"/.";
}

}  // namespace host
