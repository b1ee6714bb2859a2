// The commands of drawfind-cli.
#pragma once

#include <cstdio>

#include "drawfind/cli/cli_options.h"

namespace drawfind {

// search and poll: one line per result, then "N results" or the hint; save: nothing on out.
// Whether a --db database was loaded or scanned goes to err. Returns the exit code.
int RunSearchCommand(const CliOptions& options, std::FILE* out, std::FILE* err);
// Prints the benchmark figures (native builds; elsewhere says it is not available).
int RunBenchCommand(const CliOptions& options, std::FILE* out, std::FILE* err);

}  // namespace drawfind
