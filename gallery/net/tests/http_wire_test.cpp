/*
 * Checks the wire helpers with table cases, with no network or disk involved. It covers URL
 * escaping and splitting, the URL rebuilt for libcurl's form post, body text through the code
 * page, the multipart head and tail of an upload, and the upload progress scale. Each loop feeds
 * one input and prints it as UTF-8 when its case fails.
 */
#include "gallery/net/http_wire.h"

#include <gtest/gtest.h>

#include "shared/base/text.h"

namespace gallery {
namespace {

std::string Utf8(const std::u16string& text) { return base::Utf16ToUtf8(text); }

// Non-ASCII characters go out as the lowercase hex of their UTF-8 bytes, and a space becomes %20.
// '?', '=', '&', '#' and '%' itself are escaped too, so a query is folded into the path. The
// scheme's ':' and the '/' separators stay as they are.
TEST(HttpWireTest, EscapeUrlWritesUnsafeBytesAsLowercaseHex) {
  struct Case {
    std::u16string url;
    std::string escaped;
  };
  const Case cases[] = {
      {u"http://h:8080/库/中 a.zip", "http://h:8080/%e5%ba%93/%e4%b8%ad%20a.zip"},
      {u"http://h/s?a=1&b=2#f", "http://h/s%3fa%3d1%26b%3d2%23f"},
      {u"http://h/!'()*-._~AZaz09/", "http://h/!'()*-._~AZaz09/"},
      {u"http://h/100%", "http://h/100%25"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(EscapeUrl(c.url)), c.escaped) << Utf8(c.url);

  // 1023 escaped characters fit with the terminating zero; one more and the URL stays as is.
  std::u16string fits = u"http://h/" + std::u16string(1023 - 9 - 3, u'a') + u" ";
  EXPECT_EQ(EscapeUrl(fits).size(), 1023u);
  std::u16string tooLong = fits + u"b";
  // The extra 'b' would make 1024 escaped characters, so the input comes back whole, its space
  // unescaped.
  EXPECT_EQ(EscapeUrl(tooLong), tooLong);
}

// The scheme's case is ignored, and the port defaults to 80 or 443. The host keeps its case and
// IPv6 brackets, user info is dropped, an empty path becomes "/", and a query or fragment goes to
// extra. Decoding applies to path and extra alike and leaves broken escapes such as "%zz" as
// written. ftp, a missing scheme or host, ports of 0, above 65535 or with letters, and a
// 1024-character path are refused.
TEST(HttpWireTest, CrackUrlSplitsAndOptionallyDecodes) {
  struct Case {
    std::u16string url;
    bool decode;
    bool cracked;
    bool secure;
    std::string host;
    int port;
    std::string path;
    std::string extra;
  };
  const Case cases[] = {
      {u"http://127.0.0.1:8080/oss/a.zip", false, true, false, "127.0.0.1", 8080, "/oss/a.zip", ""},
      {u"HTTPS://Host/g/s?x=%e4%b8%ad&y=1", false, true, true, "Host", 443, "/g/s", "?x=%e4%b8%ad&y=1"},
      {u"https://host:8443/a%20b?x=%e4%b8%ad", true, true, true, "host", 8443, "/a b", "?x=中"},
      {u"http://user:pw@host", false, true, false, "host", 80, "/", ""},
      {u"http://host/p#frag", false, true, false, "host", 80, "/p", "#frag"},
      {u"http://[::1]:81/x", false, true, false, "[::1]", 81, "/x", ""},
      {u"http://host/%zz%4", true, true, false, "host", 80, "/%zz%4", ""},
      {u"ftp://host/x", false, false, false, "", 0, "", ""},
      {u"http://:80/x", false, false, false, "", 0, "", ""},
      {u"http://host:0/x", false, false, false, "", 0, "", ""},
      {u"http://host:65536/x", false, false, false, "", 0, "", ""},
      {u"http://host:8x/x", false, false, false, "", 0, "", ""},
      {u"host/x", false, false, false, "", 0, "", ""},
      {u"http://h/" + std::u16string(1024, u'p'), false, false, false, "", 0, "", ""},
  };
  for (const Case& c : cases) {
    UrlParts parts;
    // A wrong verdict stops the loop; refused URLs have no fields to compare.
    ASSERT_EQ(CrackUrl(c.url, c.decode, &parts), c.cracked) << Utf8(c.url);
    if (!c.cracked) continue;
    EXPECT_EQ(parts.secure, c.secure) << Utf8(c.url);
    EXPECT_EQ(Utf8(parts.host), c.host) << Utf8(c.url);
    EXPECT_EQ(parts.port, c.port) << Utf8(c.url);
    EXPECT_EQ(Utf8(parts.path), c.path) << Utf8(c.url);
    EXPECT_EQ(Utf8(parts.extra), c.extra) << Utf8(c.url);
  }
}

// The port is always dropped. 443 rebuilds as https and every other port, 8443 included, as http,
// whatever the input's scheme. The decoded "%20" comes back as a space.
TEST(HttpWireTest, CurlPostUrlKeepsOnlyTheDefaultPorts) {
  struct Case {
    std::u16string url;
    std::string rebuilt;
  };
  const Case cases[] = {
      {u"https://h:8443/oss/gallery_download_url", "http://h/oss/gallery_download_url"},
      {u"http://h:443/x?a=%20", "https://h/x?a= "},
      {u"https://h/x", "https://h/x"},
      {u"http://h:8080/x", "http://h/x"},
  };
  for (const Case& c : cases) {
    UrlParts parts;
    ASSERT_TRUE(CrackUrl(c.url, true, &parts));
    EXPECT_EQ(CurlPostUrl(parts), c.rebuilt);
  }
}

// Characters outside code page 936 become one '?' each. A reply is read up to its first zero byte,
// so "tail" is dropped, and each byte that does not decode becomes U+FFFD.
TEST(HttpWireTest, BodyTextsPassTheAnsiCodePage) {
  EXPECT_EQ(WireText(u"名称=中文&x=1"), "名称=中文&x=1");
  EXPECT_EQ(WireText(u"한글"), "??");  // Hangul is not in code page 936
  EXPECT_EQ(ReplyText(std::string("<root>中</root>\0tail", 21)), u"<root>中</root>");
  EXPECT_EQ(ReplyText("\xff\xfe"), u"\xfffd\xfffd");
}

TEST(HttpWireTest, MultipartHeadWithAndWithoutTheMarker) {
  const std::string b = "---------------------------9f8l4g924h1Ei7Zmy8w";
  EXPECT_EQ(MultipartHead(u"收藏", u"a b.zip"),
            "--" + b + "\r\n"
            "Content-Disposition: form-data; name=\"parent_dir\"\r\n"
            "\r\n"
            "收藏\r\n"
            "--" + b + "\r\n"
            "Content-Disposition: form-data; name=\"file\";filename=\"a b.zip\"\r\n"
            "Content-Type: application/octet-stream\r\n"
            "\r\n");
  EXPECT_EQ(MultipartHead(u"$?/*$a.zip", u"ignored.zip"),
            "--" + b + "\r\n"
            "Content-Disposition: form-data; name=\"file\";filename=\"a.zip\"\r\n"
            "Content-Type: application/octet-stream\r\n"
            "\r\n");
  EXPECT_EQ(MultipartTail(), "\r\n--" + b + "--\r\n");
  EXPECT_EQ(UploadFileName(u"C:\\data\\其他_Share.zip"), u"其他_Share.zip");
  EXPECT_EQ(UploadFileName(u"no-backslash.zip"), u"");
}

// The values fit 100 * sent / total - 15, truncated: 655 of 1000 is 65 percent, so 65 - 15 = 50,
// and a full send gives 85.
TEST(HttpWireTest, ProgressValues) {
  EXPECT_EQ(UploadProgressValue(0, 1000), -15);
  EXPECT_EQ(UploadProgressValue(655, 1000), 50);
  EXPECT_EQ(UploadProgressValue(1000, 1000), 85);
  EXPECT_EQ(UploadProgressValue(0, 0), 85);  // an empty file is sent at once

}

}  // namespace
}  // namespace gallery
