// Splits the input at NUL bytes into arguments and parses them as drawfind-cli's command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drawfind/cli/cli_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  drawfind::CliOptions options;
  std::string error;
  drawfind::ParseCliOptions(args, &options, &error);
  return 0;
}
