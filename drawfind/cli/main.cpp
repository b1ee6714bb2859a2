// drawfind-cli: Drawfind's database and search over NTFS images, for tests, benchmarks and
// people. Output is UTF-8.
#include <cstdio>
#include <string>
#include <vector>

#include "drawfind/cli/cli_options.h"
#include "drawfind/cli/command_line.h"
#include "drawfind/cli/search_command.h"
#include "drawfind/database/collation_resource_win32.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // As the program does: the collation table is the executable's resource "ZISORT".
  drawfind::LoadCollationTableResource();
#endif
  std::vector<std::string> args = drawfind::CommandLineArguments(argc, argv);
  drawfind::CliOptions options;
  std::string error;
  if (!drawfind::ParseCliOptions(args, &options, &error)) {
    std::fprintf(stderr, "drawfind-cli: %s\n%s", error.c_str(), drawfind::kCliUsage);
    return 2;
  }
  return options.command == drawfind::CliOptions::Command::kBench
             ? drawfind::RunBenchCommand(options, stdout, stderr)
             : drawfind::RunSearchCommand(options, stdout, stderr);
}
