#pragma once
// The Draftix products the updater knows, keyed by the host's "type" value.
#include <string_view>

namespace update {

struct ProductRow {
  std::u16string_view key;
  std::u16string_view installer_file;    // stored under this name; also its process name
  std::u16string_view description_file;  // appended to the work folder, starts with "\"
  std::u16string_view window_title;
  std::u16string_view report_code;   // "clientfrom" of the usage report
  std::u16string_view default_page;  // web page of the manual download (configurable)
};

// Exact, case-sensitive lookup; null for an unknown product.
const ProductRow* FindProduct(std::u16string_view key);

}  // namespace update
