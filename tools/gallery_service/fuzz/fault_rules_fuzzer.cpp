// The control file in the shared data folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/gallery_service/fault_rules.h"

// Parses arbitrary bytes as control-file text, then looks up rules for one path with a user agent
// and for another with none; every result, including the count written to `bad`, is discarded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace galleryservice;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int bad = 0;
  std::vector<FaultRule> rules = ParseFaultRules(text, &bad);
  const std::string agent = "Raw HTML Reader";
  FindFaultRule(rules, "/oss/gallery_download_url", &agent);
  FindFaultRule(rules, "/packages/a.zip", nullptr);
  return 0;
}
