#pragma once
// The Draftix products the updater knows, keyed by the host's "type" value.
#include <string_view>

namespace update {

struct ProductRow {
  std::u16string_view key;
  std::u16string_view installerFile;    // stored under this name; also its process name
  std::u16string_view descriptionFile;  // appended to the work folder, starts with "\"
  std::u16string_view windowTitle;
  std::u16string_view reportCode;   // "clientfrom" of the usage report
  std::u16string_view defaultPage;  // web page of the manual download (configurable)
};

// Exact, case-sensitive lookup; null for an unknown product.
const ProductRow* FindProduct(std::u16string_view key);

}  // namespace update
