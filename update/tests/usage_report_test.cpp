/*
 * Tests for the usage report body and the server address split. BuildReportBody is checked to join
 * its fields in a fixed order: action_info, mac, username, version, clientfrom, is_vip. The
 * version is written with six decimals. An unknown product still gets an action_info value but an
 * empty clientfrom. SplitServerUrl is checked to accept only http and https addresses that have a
 * host and a port from 1 to 65535.
 */
#include "update/core/usage_report.h"

#include <gtest/gtest.h>

namespace update {
namespace {

TEST(UsageReport, BodyInOrderWithSixDecimals) {
  const uint8_t address[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  struct Case {
    std::u16string_view product;
    double version;
    std::u16string mac;
    std::u16string_view body;
  } cases[] = {
      {u"DraftixDraw", 3.5, FormatAdapterAddress(address),
       u"action_info=365:1&mac=00-1A-2B-3C-4D-5E&username=&version=3.500000&clientfrom=7&is_vip=0"},
      {u"DraftixView", 2021.0, std::u16string(kNoAdapterAddress),
       u"action_info=111:1&mac=00-00&username=&version=2021.000000&clientfrom=1&is_vip=0"},
      {u"Nobody", 0.0, u"00-00",
       u"action_info=365:1&mac=00-00&username=&version=0.000000&clientfrom=&is_vip=0"},
      {u"Rapidraft", -1.25, u"FF-FF-FF-FF-FF-FF",
       u"action_info=365:1&mac=FF-FF-FF-FF-FF-FF&username=&version=-1.250000&clientfrom=12&is_vip="
       u"0"},
  };
  // Each case compares the whole body, so a change in field order, separators or number formatting
  // fails here.
  for (const Case& c : cases) EXPECT_EQ(BuildReportBody(c.product, c.version, c.mac), c.body);
}

TEST(UsageReport, HugeVersionNumbersAreWrittenInFull) {
  std::u16string body = BuildReportBody(u"DraftixDraw", 1e300, u"00-00");
  // "&version=" is nine characters long, so begin points at the version's first digit.
  size_t begin = body.find(u"&version=1") + 9;
  size_t end = body.find(u".000000&clientfrom=7&is_vip=0");
  ASSERT_NE(end, std::u16string::npos);
  // 1e300 has 301 digits before the decimal point, so any cutting or exponent form changes this
  // distance.
  EXPECT_EQ(end - begin, 301u);  // all digits of the integer part, nothing cut off
}

TEST(ServerUrl, SplitsSchemeHostAndPort) {
  struct Case {
    std::u16string_view url;
    bool ok, secure;
    std::u16string_view host;
    uint16_t port;
  } cases[] = {
      {u"https://stat.example", true, true, u"stat.example", 443},
      {u"http://127.0.0.1:8123/ignored/path", true, false, u"127.0.0.1", 8123},
      {u"http://h:65535", true, false, u"h", 65535},
      {u"http://h:0", false, false, u"", 0},
      {u"http://h:65536", false, false, u"", 0},
      {u"http://h:", false, false, u"", 0},
      {u"http://:80", false, false, u"", 0},
      {u"ftp://h", false, false, u"", 0},
      {u"h:80", false, false, u"", 0},
      {u"http://h:8x", false, false, u"", 0},
  };
  for (const Case& c : cases) {
    ServerAddress address;
    // The URL is narrowed to bytes only so the failing case can be printed; all cases are ASCII.
    ASSERT_EQ(SplitServerUrl(c.url, &address), c.ok) << std::string(c.url.begin(), c.url.end());
    // Address fields are checked only for accepted URLs; a rejected URL leaves nothing to compare.
    if (!c.ok) continue;
    EXPECT_EQ(address.secure, c.secure);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
  }
}

}  // namespace
}  // namespace update
