#include "update_config.h"

#include "product_table.h"

namespace update {

namespace {

std::u16string ValueOr(const EnvironmentLookup& lookup, std::u16string_view name,
                       std::u16string_view fallback) {
  std::optional<std::u16string> value = lookup(name);
  return value && !value->empty() ? *value : std::u16string(fallback);
}

}  // namespace

UpdateConfig LoadUpdateConfig(std::u16string_view product_key, const EnvironmentLookup& lookup) {
  UpdateConfig config;
  config.report_server =
      ValueOr(lookup, u"DRAFTIX_UPDATE_REPORT_URL", u"https://stat.draftix.example");
  config.customer_service_page =
      ValueOr(lookup, u"DRAFTIX_UPDATE_SERVICE_URL", u"https://www.draftix.example/service/");
  const ProductRow* row = FindProduct(product_key);
  if (!row) return config;
  config.product_page =
      ValueOr(lookup, u"DRAFTIX_UPDATE_PAGE_" + std::u16string(product_key), row->default_page);
  return config;
}

}  // namespace update
