#include "gallery/app/core/copy_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace gallery {
namespace {

TEST(CopyData, ReadsWithinTheRecordSize) {
  const char16_t text[] = u"\\我的收藏\\收藏夹1";
  EXPECT_EQ(ReadCopyDataText(text, sizeof text), text);
  // No terminator inside the size: the text ends with the record, not after it.
  const char16_t unterminated[] = {u'Q', u'Z', u'X', u'X'};
  EXPECT_EQ(ReadCopyDataText(unterminated, 4), u"QZ");
  EXPECT_EQ(ReadCopyDataText(unterminated, 5), u"QZ");  // an odd last byte is no unit
  // A zero inside ends the text.
  const char16_t early[] = u"ab\0cd";
  EXPECT_EQ(ReadCopyDataText(early, sizeof early), u"ab");
  EXPECT_EQ(ReadCopyDataText(text, 0), u"");
  EXPECT_EQ(ReadCopyDataText(nullptr, 100), u"");
}

TEST(CopyData, ReadsUnalignedPayloads) {
  auto bytes = std::make_unique<unsigned char[]>(9);
  const char16_t text[] = {u'门', u'窗', 0};
  std::memcpy(bytes.get() + 1, text, sizeof text);
  EXPECT_EQ(ReadCopyDataText(bytes.get() + 1, sizeof text), u"门窗");
}

}  // namespace
}  // namespace gallery
