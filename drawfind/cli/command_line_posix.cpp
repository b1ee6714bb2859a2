/*
 * Returns the program's arguments as given, without argv[0].
 */
#include "drawfind/cli/command_line.h"

namespace drawfind {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace drawfind
