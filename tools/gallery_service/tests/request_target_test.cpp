/*
 * Checks how a request target yields its decoded path and a named query value, whichever way a
 * client wrote the bytes, and that escaping a target keeps the bytes it decodes to.
 */
#include "tools/gallery_service/request_target.h"

#include <gtest/gtest.h>

namespace galleryservice {
namespace {

TEST(RequestTargetTest, ValuesDecodeFromEachWayTheTransportsWriteThem) {
  struct Case {
    std::string target;
    std::u16string path, text;
  };
  // Escapes of either case, raw UTF-8, and raw bytes that are not UTF-8 (read as code page 936)
  // all give the same text; "+" becomes a blank in a query value, broken escapes stay literal, a
  // key must match the whole name, and the path ends at "?".
  const Case cases[] = {
      {"/s?search_content=%e4%b8%ad&excepts=", u"/s", u"中"},
      {"/s?search_content=%E4%B8%AD", u"/s", u"中"},
      {"/s?search_content=\xe4\xb8\xad", u"/s", u"中"},            // raw UTF-8
      {"/s?search_content=\xd6\xd0", u"/s", u"中"},                // raw code page 936
      {"/s?search_content=a+b%20c&x", u"/s", u"a b c"},
      {"/s?x=1&search_content=%zz%4", u"/s", u"%zz%4"},            // no escape: kept
      {"/s?search_contents=a", u"/s", u""},
      {"/%E5%BB%BA %e7%ad%91.zip?", u"/建 筑.zip", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeTargetPath(c.target), c.path) << c.target;
    EXPECT_EQ(DecodeQueryValue(c.target, "search_content"), c.text) << c.target;
  }
}

TEST(RequestTargetTest, EscapedTargetsDecodeToTheSameBytes) {
  for (std::string target : {"/a b?c=d e", "/\xe4\xb8\xad\"<>`{|}#?%zz=%41%", "/100%25", "/%"}) {
    std::string escaped = EscapeTarget(target);
    // Every escaped byte must be printable ASCII, excluding the characters listed.
    for (char c : escaped) {
      EXPECT_TRUE(c > 0x20 && c < 0x7F && std::string_view("\"<>\\^`{|}#").find(c) == std::string_view::npos)
          << escaped;
    }
    // Decoding the escaped target must give the same bytes as decoding the original, so a "%" that
    // starts no valid escape has to be escaped itself.
    EXPECT_EQ(PercentDecode(escaped, false), PercentDecode(target, false)) << target;
  }
}

}  // namespace
}  // namespace galleryservice
