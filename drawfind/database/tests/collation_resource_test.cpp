// Under Wine: a program carrying the resource "ZISORT" 107 finds it, and names then sort in
// pinyin order; before it is loaded, ideographs compare by code unit.
#include <gtest/gtest.h>

#include <string>

#include "drawfind/database/collation.h"
#include "drawfind/database/collation_resource_win32.h"
#include "drawfind/database/packed_name.h"

namespace drawfind {
namespace {

int Compare(const std::u16string& a, const std::u16string& b) {
  std::string pa = EncodeName(a), pb = EncodeName(b);
  return CompareNames(reinterpret_cast<const uint8_t*>(pa.data()), pa.size(),
                      reinterpret_cast<const uint8_t*>(pb.data()), pb.size());
}

TEST(CollationResource, TheProgramsResourceOrdersByPinyin) {
  EXPECT_GT(Compare(u"阿", u"爱"), 0) << "no table yet: 阿 (U+963F) after 爱 (U+7231)";
  ASSERT_TRUE(LoadCollationTableResource());
  EXPECT_EQ(CollationRank(u'啊'), 0);
  EXPECT_EQ(CollationRank(u'阿'), 1);
  EXPECT_LT(CollationRank(u'一'), CollationRank(u'中'));
  EXPECT_EQ(CollationRank(u'\u56D7'), kUnranked);
  EXPECT_LT(Compare(u"阿", u"爱"), 0);
  EXPECT_GT(Compare(u"中", u"张"), 0);
}

}  // namespace
}  // namespace drawfind
