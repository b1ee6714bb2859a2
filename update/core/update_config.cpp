/*
 * Builds the configured addresses from environment lookups over built-in defaults, and tells
 * whether an address may be handed to the browser.
 */
#include "update/core/update_config.h"

#include "update/core/product_table.h"
#include "update/core/usage_report.h"

namespace update {

namespace {

std::u16string ValueOr(const EnvironmentLookup& lookup, std::u16string_view name,
                       std::u16string_view fallback) {
  std::optional<std::u16string> value = lookup(name);
  // A variable set to an empty value counts as unset and leaves the default.
  return value && !value->empty() ? *value : std::u16string(fallback);
}

}  // namespace

UpdateConfig LoadUpdateConfig(std::u16string_view productKey, const EnvironmentLookup& lookup) {
  UpdateConfig config;
  config.reportServer =
      ValueOr(lookup, u"DRAFTIX_UPDATE_REPORT_URL", u"https://stat.draftix.example");
  config.customerServicePage =
      ValueOr(lookup, u"DRAFTIX_UPDATE_SERVICE_URL", u"https://www.draftix.example/service/");
  const ProductRow* row = FindProduct(productKey);
  // An unknown product keeps the two shared addresses and an empty product page.
  if (!row) return config;
  config.productPage =
      ValueOr(lookup, u"DRAFTIX_UPDATE_PAGE_" + std::u16string(productKey), row->defaultPage);
  return config;
}

bool IsWebAddress(std::u16string_view address) {
  for (char16_t c : address) {
    // Rejects blanks, every control character below space, quotes and DEL; characters above 0x7F
    // pass this loop.
    if (c <= u' ' || c == u'"' || c == 0x7F) return false;
  }
  // The scheme compares without case; SplitServerUrl wants it in lower case.
  std::u16string lowered(address);
  size_t schemeEnd = lowered.find(u"://");
  if (schemeEnd == std::u16string::npos) return false;
  // Only the part before "://" is lowered; host and path keep their case.
  for (size_t i = 0; i < schemeEnd; ++i) {
    if (lowered[i] >= u'A' && lowered[i] <= u'Z') lowered[i] += u'a' - u'A';
  }
  ServerAddress server;
  // The verdict then rests on SplitServerUrl; the parsed parts are discarded.
  return SplitServerUrl(lowered, &server);
}

}  // namespace update
