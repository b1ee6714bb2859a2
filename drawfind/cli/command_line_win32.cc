/*
 * Ignores argc and argv and splits the process's wide command line instead, so text outside the
 * ANSI code page survives. Each argument after the program name is returned as UTF-8.
 */
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "drawfind/cli/command_line.h"

namespace drawfind {

std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    // The size query counts the terminating NUL, so the string holds bytes - 1 characters. A
    // failed query (0) gives an empty argument.
    std::string text(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1) {
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
    }
    arguments.push_back(std::move(text));
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace drawfind
