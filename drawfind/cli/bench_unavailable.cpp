#include "drawfind/cli/search_command.h"

namespace drawfind {

// The benchmark's generated volume is built for the native tools only.
int RunBenchCommand(const CliOptions&, std::FILE*, std::FILE* err) {
  std::fprintf(err, "drawfind-cli: bench is available in the native build only\n");
  return 2;
}

}  // namespace drawfind
