// The two commands of drawfind-cli.
#pragma once

#include <cstdio>

#include "drawfind/cli/cli_options.h"

namespace drawfind {

// Prints one line per result, then "N results" or the hint. Returns the exit code.
int RunSearchCommand(const CliOptions& options, std::FILE* out, std::FILE* err);
// Prints the benchmark figures (native builds; elsewhere says it is not available).
int RunBenchCommand(const CliOptions& options, std::FILE* out, std::FILE* err);

}  // namespace drawfind
