// The command line: arguments separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/gallery_service/service_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace galleryservice;
  // Starts with one empty argument and each NUL byte opens a new one: "a\0b" gives "a" and "b",
  // and a trailing NUL adds an empty last argument.
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  ServeOptions serve;
  PublishOptions publish;
  std::string error;
  // Both parsers see the same arguments and share `error`; their results are discarded.
  ParseServeOptions(arguments, &serve, &error);
  ParsePublishOptions(arguments, &publish, &error);
  return 0;
}
