/*
 * Checks the SHA-256 hasher against known digests, fed both whole and in uneven pieces, and checks
 * the parser that turns 64 hex digits into a digest.
 */
#include "update/core/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace update {
namespace {

// Lowercase hex with the high nibble first, so expected digests compare as plain strings.
std::string Hex(const Sha256Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

TEST(Sha256, StandardVectors) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    CSha256 whole;
    whole.Add(c.message.data(), c.message.size());
    EXPECT_EQ(Hex(whole.Finish()), c.digest) << c.message.size();
    // The same bytes added in uneven pieces, across block boundaries.
    CSha256 pieces;
    // Piece sizes follow step = step × 3 % 97 + 1, giving 1, 4, 13, 40, 24 and so on, always
    // between 1 and 97, so pieces straddle 64-byte blocks; the last piece is clipped to what is
    // left.
    for (size_t at = 0, step = 1; at < c.message.size(); at += step, step = step * 3 % 97 + 1) {
      pieces.Add(c.message.data() + at, std::min(step, c.message.size() - at));
    }
    EXPECT_EQ(Hex(pieces.Finish()), c.digest) << c.message.size();
  }
}

TEST(Sha256, DigestTextIsSixtyFourHexDigits) {
  const std::u16string abc = u"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  Sha256Digest digest{};
  // Surrounding spaces and the line end are skipped, and uppercase digits are accepted.
  ASSERT_TRUE(ParseSha256(u"  " + abc + u"\r\n", &digest));
  EXPECT_EQ(Hex(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Empty text, 63 digits, 65 digits, a non-hex digit and an inner space are all refused, and a
  // refused parse must leave the output all zero.
  for (const std::u16string& wrong :
       {std::u16string(), abc.substr(1), abc + u"0", abc.substr(0, 63) + u"g",
        abc.substr(0, 32) + u" " + abc.substr(32)}) {
    Sha256Digest untouched{};
    EXPECT_FALSE(ParseSha256(wrong, &untouched));
    EXPECT_EQ(untouched, Sha256Digest{});
  }
}

}  // namespace
}  // namespace update
