// The host program's script language, one command per line:
//   command argument "argument with blanks" key=value key="value with blanks"
// Blank lines and lines starting with "#" are skipped. Arguments are UTF-8.
// Parsing, the gallery's launch markup and the updater's command line are portable, so they
// are tested natively.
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

// A whole decimal number, or hexadecimal after "0x"; false for anything else.
bool ParseNumber(const std::string& text, long long* value);

// The gallery's launch markup: one "run" element with the attributes in the
// given order, double-quoted, written with "," for "<" and "." for ">".
std::u16string BuildLaunchMarkup(
    const std::vector<std::pair<std::u16string, std::u16string>>& attributes);

// How the host starts the updater, from the arguments of "start-update".
struct UpdateLaunch {
  std::u16string commandLine;  // the fourteen markers and their values, then Extra
  std::u16string updater;      // Updater=: the updater's path; empty for the one beside the host
  std::u16string description;  // Description=: a file the host leaves as the product's
                               // update description; empty for none
  std::u16string descriptionTarget;  // where it goes: the work folder + the product's file name
};

// The arguments are key=value: the thirteen values of the updater's command line by their
// marker names (CurPath, EXEName, UpdateEXEName, UpdateEXEDownUrl, UpdateInfo, ScreenRate,
// Htdfr, type, cmdline, CurVer, UpdateInfoTitle, Fileposition, LatestNewVer; missing ones are
// empty), Updater, Description and Extra (text appended to the command line, such as
// " NOAUTOAUPDATE"). False, with the first other argument in `bad`, for anything else.
bool BuildUpdateLaunch(const std::vector<std::string>& arguments, UpdateLaunch* launch,
                       std::string* bad);

}  // namespace host
