/*
 * Checks that request heads are either kept exactly as sent or refused, and that the body-length
 * and status-line readers take only values they can read in one way.
 */
#include "tools/gallery_service/http_head.h"

#include <gtest/gtest.h>

namespace galleryservice {
namespace {

TEST(HttpHeadTest, RequestHeadsAreKeptAsSentOrRefused) {
  struct Case {
    std::string head;
    bool accepted;
    std::string method = {}, target = {}, version = {};
    std::vector<std::string> headers = {};
  };
  // Accepted heads keep the method's case, bare LF line ends, a raw target with a space, and
  // header lines untrimmed; refused ones have a version other than 1.0 or 1.1, a target not
  // starting with "/", no version, a digit in the method, a header with no colon or an empty name,
  // a folded line, a control byte, or a NUL.
  const Case cases[] = {
      {"Post /a?b=1 HTTP/1.1\r\nHost: x\r\nUser-Agent:TESSEL;charset=utf-8\r\n\r\n", true,
       "Post", "/a?b=1", "HTTP/1.1", {"Host: x", "User-Agent:TESSEL;charset=utf-8"}},
      {"GET /建 筑.zip HTTP/1.0\n\n", true, "GET", "/建 筑.zip", "HTTP/1.0", {}},
      {"GET /a HTTP/1.1\r\nX:  two  blanks \r\n\r\n", true, "GET", "/a", "HTTP/1.1", {"X:  two  blanks "}},
      {"GET /a HTTP/2\r\n\r\n", false},
      {"GET a HTTP/1.1\r\n\r\n", false},
      {"GET /a\r\n\r\n", false},
      {"G3T /a HTTP/1.1\r\n\r\n", false},
      {"GET /a HTTP/1.1\r\nno colon\r\n\r\n", false},
      {"GET /a HTTP/1.1\r\n: empty name\r\n\r\n", false},
      {"GET /a HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", false},
      {"GET /a HTTP/1.1\r\nA: b\x01\r\n\r\n", false},
      {std::string("GET /a\0 HTTP/1.1\r\n\r\n", 20), false},
  };
  for (const Case& c : cases) {
    // Every case, refused or not, ends in a blank line, so FindHeadEnd finds its full size and any
    // refusal comes from ParseRequestHead, not from framing.
    ASSERT_EQ(FindHeadEnd(c.head), c.head.size()) << c.head;
    RequestHead head;
    EXPECT_EQ(ParseRequestHead(c.head, &head), c.accepted) << c.head;
    if (!c.accepted) continue;
    EXPECT_EQ(head.method, c.method);
    EXPECT_EQ(head.target, c.target);
    EXPECT_EQ(head.version, c.version);
    EXPECT_EQ(head.headerLines, c.headers);
  }
  // Zero means no complete head yet: the head lacks its closing blank line, or a lone line end is
  // not a head.
  EXPECT_EQ(FindHeadEnd("GET / HTTP/1.1\r\nHost: x\r\n"), 0u);
  EXPECT_EQ(FindHeadEnd("\r\n"), 0u);
}

TEST(HttpHeadTest, BodyLengthIsTrustedOnlyWhenUnambiguous) {
  struct Case {
    std::vector<std::string> headers;
    BodyLength framing;
    int64_t length;
  };
  // Header names ignore case, and repeats are fine only when they agree; negative, exponent and
  // overflowing values are invalid, and chunked transfer encoding wins over a Content-Length.
  const Case cases[] = {
      {{}, BodyLength::kNone, 0},
      {{"content-length: 12"}, BodyLength::kLength, 12},
      {{"Content-Length: 5", "CONTENT-LENGTH:5"}, BodyLength::kLength, 5},
      {{"Content-Length: 5", "Content-Length: 6"}, BodyLength::kInvalid, 0},
      {{"Content-Length: -1"}, BodyLength::kInvalid, 0},
      {{"Content-Length: 1e3"}, BodyLength::kInvalid, 0},
      {{"Content-Length: 99999999999999999999"}, BodyLength::kInvalid, 0},
      {{"Content-Length: 5", "Transfer-Encoding: chunked"}, BodyLength::kChunked, 0},
  };
  for (const Case& c : cases) {
    int64_t length = 0;
    EXPECT_EQ(ReadBodyLength(c.headers, &length), c.framing) << testing::PrintToString(c.headers);
    // The length is only compared when the framing says a length was read.
    if (c.framing == BodyLength::kLength) {
      EXPECT_EQ(length, c.length);
    }
  }
  // A status needs the "HTTP/" prefix and exactly three digits, with the reason phrase optional;
  // anything else gives 0.
  EXPECT_EQ(ParseStatusLine("HTTP/1.1 200 OK"), 200);
  EXPECT_EQ(ParseStatusLine("HTTP/1.0 503"), 503);
  EXPECT_EQ(ParseStatusLine("HTTP/1.1 20 OK"), 0);
  EXPECT_EQ(ParseStatusLine("ICY 200 OK"), 0);
}

}  // namespace
}  // namespace galleryservice
