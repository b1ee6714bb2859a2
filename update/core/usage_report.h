#pragma once
// The body of the usage report sent when the user starts an update.
#include <cstdint>
#include <string>
#include <string_view>

namespace update {

// "00-1A-2B-3C-4D-5E" from the first six bytes of an adapter address.
std::u16string FormatAdapterAddress(const uint8_t (&address)[6]);

// What the report carries for a machine without a readable adapter.
inline constexpr std::u16string_view kNoAdapterAddress = u"00-00";

// action_info=...&mac=...&username=&version=...&clientfrom=...&is_vip=0,
// values unescaped, the version number written with six decimals.
std::u16string BuildReportBody(std::u16string_view productKey, double versionNumber,
                               std::u16string_view adapterAddress);

// The path of the report endpoint on the report server.
inline constexpr std::u16string_view kReportPath =
    u"/zozivo2/Payadmin/index.php?g=api&m=Shopdesk&a=dwg_action";

}  // namespace update

namespace update {

struct ServerAddress {
  bool secure = false;
  std::u16string host;
  uint16_t port = 0;
};

// Splits "http[s]://host[:port][/...]" into what the connection needs; the
// port defaults to the scheme's. False for any other form.
bool SplitServerUrl(std::u16string_view url, ServerAddress* address);

}  // namespace update
