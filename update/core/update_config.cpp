#include "update/core/update_config.h"

#include "update/core/product_table.h"

namespace update {

namespace {

std::u16string ValueOr(const EnvironmentLookup& lookup, std::u16string_view name,
                       std::u16string_view fallback) {
  std::optional<std::u16string> value = lookup(name);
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
  if (!row) return config;
  config.productPage =
      ValueOr(lookup, u"DRAFTIX_UPDATE_PAGE_" + std::u16string(productKey), row->defaultPage);
  return config;
}

}  // namespace update
