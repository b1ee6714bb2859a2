/*
 * Parses the host's script lines into a command name and arguments, and turns the key=value
 * arguments of start-update into the updater's command line. ParseScriptLine splits a line into
 * tokens, SplitKeyValue splits each argument at its first "=", and BuildUpdateLaunch maps the keys
 * onto update::UpdateValues fields or local strings before handing them to
 * update::BuildUpdateCommandLine.
 */
#include "tools/host/host_script.h"

#include <cerrno>
#include <cstdlib>
#include <map>

#include "shared/base/text.h"
#include "update/core/update_values.h"

namespace host {

bool ParseScriptLine(const std::string& line, ScriptCommand& command) {
  // Resetting first means a false return leaves an empty command.
  command = ScriptCommand();
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    // "#" marks a comment only where the first token would start; later it is an ordinary
    // character.
    if (tokens.empty() && line[i] == '#') return false;
    std::string token;
    // A token is a run of plain characters and quoted parts: key="a b" is one.
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      // Quoted text is copied without its quotes and joins the token around it: set key="a b"c
      // gives "set" and "key=a bc"; a pair of empty quotes gives an empty token.
      if (line[i] == '"') {
        size_t close = line.find('"', i + 1);
        if (close == std::string::npos) close = line.size();
        token.append(line, i + 1, close - i - 1);
        // With no closing quote, i lands on the line end and the token takes the rest of the line.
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
  // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c"; "=x" gives an empty key.
  size_t equals = argument.find('=');
  if (equals == std::string::npos) return false;
  key = argument.substr(0, equals);
  value = argument.substr(equals + 1);
  return true;
}

bool ParseNumber(const std::string& text, long long* value) {
  // Leading whitespace is refused here because strtoll would otherwise skip it.
  if (text.empty() || text.find_first_of(" \t\r\n") == 0) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 also reads a leading 0 as octal ("010" is 8) and accepts a sign; the end check refuses
  // trailing characters and errno catches overflow.
  long long number = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  *value = number;
  return true;
}

std::u16string BuildLaunchMarkup(
    const std::vector<std::pair<std::u16string, std::u16string>>& attributes) {
  std::u16string markup = u",run";
  // Example: {{u"a", u"1"}} gives ,run a="1"/.
  for (const auto& [key, value] : attributes) markup += u" " + key + u"=\"" + value + u"\"";
  return markup + u"/.";
}

bool BuildUpdateLaunch(const std::vector<std::string>& arguments, UpdateLaunch* launch,
                       std::string* bad) {
  update::UpdateValues values;
  std::u16string screenRate, curVer, extra;
  UpdateLaunch result;
  // Each key points at the string it fills; a key given twice keeps its last value, and keys left
  // out stay empty.
  const std::map<std::string, std::u16string*> fields = {
      {"CurPath", &values.hostFolder},
      {"EXEName", &values.hostExecutable},
      {"UpdateEXEName", &values.executableAfterUpdate},
      {"UpdateEXEDownUrl", &values.installerUrl},
      {"UpdateInfo", &values.updateNotes},
      {"ScreenRate", &screenRate},
      {"Htdfr", &values.forcedText},
      {"type", &values.productKey},
      {"cmdline", &values.hostArguments},
      {"CurVer", &curVer},
      {"UpdateInfoTitle", &values.notesTitle},
      {"Fileposition", &values.workFolder},
      {"LatestNewVer", &values.newestVersion},
      {"Updater", &result.updater},
      {"Description", &result.description},
      {"Extra", &extra},
  };
  for (const std::string& argument : arguments) {
    std::string key, value;
    auto field = SplitKeyValue(argument, key, value) ? fields.find(key) : fields.end();
    // An argument with no "=" or an unknown key stops at once, reporting the whole argument in
    // `bad` and leaving *launch untouched.
    if (field == fields.end()) {
      *bad = argument;
      return false;
    }
    *field->second = base::Utf8ToUtf16(value);
  }
  // Extra is appended as is after the built command line.
  result.commandLine = update::BuildUpdateCommandLine(values, screenRate, curVer) + extra;
  // The target is worked out only when a description file was given.
  if (!result.description.empty()) result.descriptionTarget = update::UpdateDescriptionPath(values);
  *launch = std::move(result);
  return true;
}

}  // namespace host
