// The program's arguments as UTF-8. On Windows they come from the wide command line, since the
// narrow argv holds them in the ANSI code page and loses every character outside it.
#pragma once

#include <string>
#include <vector>

namespace drawfind {

// Arguments after the program name.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace drawfind
