/*
 * Ignores argv and splits the process's wide command line, so non-ANSI characters reach the
 * program intact. Each argument after the program name is returned converted to UTF-8.
 */
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "drawfind/cli/command_line.h"
#include "shared/base/text.h"
#include "shared/base/wide_text.h"

namespace drawfind {

std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If the command line cannot be split, the list comes back empty.
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(base::Utf16ToUtf8(base::ToU16(wide[i])));
  LocalFree(wide);
  return arguments;
}

}  // namespace drawfind
