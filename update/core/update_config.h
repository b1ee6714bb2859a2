#pragma once
// The maker's web addresses the updater uses. Built-in defaults, each
// replaceable without rebuilding through an environment variable:
//   DRAFTIX_UPDATE_REPORT_URL       report server (scheme, host, optional port)
//   DRAFTIX_UPDATE_SERVICE_URL      customer-service page
//   DRAFTIX_UPDATE_PAGE_<product>   a product's web page, e.g. DRAFTIX_UPDATE_PAGE_DraftixDraw
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace update {

// Returns a variable's value, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::u16string>(std::u16string_view name)>;

struct UpdateConfig {
  std::u16string reportServer;
  std::u16string customerServicePage;
  std::u16string productPage;  // empty for an unknown product
};

UpdateConfig LoadUpdateConfig(std::u16string_view productKey, const EnvironmentLookup& lookup);

// An http or https address with a host and no blanks, quotes or control characters: the only
// kind of page the updater hands to the browser (a configured value could otherwise name a
// program or a file).
bool IsWebAddress(std::u16string_view address);

}  // namespace update
