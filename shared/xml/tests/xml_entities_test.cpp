/*
 * Tests DecodeEntities, which replaces character references, EncodeEntities, whose escaping
 * depends on the context, and the named reference table. The table test walks every entry, checks
 * that each name decodes to its own code, and counts names that collide when case is ignored.
 */
#include "shared/xml/xml_entities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "shared/base/text.h"

namespace {

using xml_detail::DecodeEntities;
using xml_detail::EncodeEntities;
using xml_detail::EntityContext;

struct DecodeCase {
  const char16_t* text;
  const char16_t* decoded;
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, Decodes) {
  EXPECT_EQ(base::Utf16ToUtf8(DecodeEntities(GetParam().text)),
            base::Utf16ToUtf8(GetParam().decoded))
      << base::Utf16ToUtf8(GetParam().text);
}

// Decimal and hexadecimal forms with "x" or "X" are accepted, and &#x10000; and above become
// surrogate pairs. Code 0, empty digits, codes past 0x10FFFF, trailing non-digits, unknown or
// non-ASCII names and a missing ";" leave the text as written.
INSTANTIATE_TEST_SUITE_P(
    References, DecodeTest,
    testing::Values(DecodeCase{u"&lt;&gt;&amp;&quot;&apos;", u"<>&\"'"},
                    DecodeCase{u"&#65;&#x41;&#X41;", u"AAA"},
                    DecodeCase{u"&LT;&Nbsp;", u"<\u00A0"},  // case is ignored
                    // Exact case wins, else the name whose first letter has the same case.
                    DecodeCase{u"&Dagger;&dagger;&DAGGER;&dAGGER;", u"\u2021\u2020\u2021\u2020"},
                    DecodeCase{u"&SIGMA;&sIGMA;&AACUTE;", u"\u03A3\u03C3\u00C1"},
                    DecodeCase{u"&#x10000;&#128512;", u"\U00010000\U0001F600"},
                    DecodeCase{u"&#0;&#x;&#;&;&#x110000;", u"&#0;&#x;&#;&;&#x110000;"},
                    DecodeCase{u"&unknown;&abcdefghij;&amp", u"&unknown;&abcdefghij;&amp"},
                    DecodeCase{u"&#12a;&é;", u"&#12a;&é;"},
                    DecodeCase{u"&a&amp;", u"&a&"},  // a failed "&" does not hide the next one
                    DecodeCase{u"&thetasym;&#x0041;", u"\u03D1A"}, DecodeCase{u"x & y", u"x & y"}));

TEST(Entities, EncodeTextAndAttribute) {
  // Text context escapes "<", ">" and "&" but leaves both quote kinds.
  EXPECT_EQ(EncodeEntities(u"a<b>&\"'", EntityContext::kText), u"a&lt;b&gt;&amp;\"'");
  // Attribute context escapes the quotes as well.
  EXPECT_EQ(EncodeEntities(u"a<b>&\"'", EntityContext::kAttribute), u"a&lt;b&gt;&amp;&quot;&apos;");
}

TEST(Entities, NameTableIsComplete) {
  size_t count = 0;
  const xml_detail::NamedReference* references = xml_detail::NamedReferences(&count);
  EXPECT_EQ(count, 253u);
  std::set<std::string> exact, lower;
  for (size_t i = 0; i < count; ++i) {
    std::string name = references[i].name;
    exact.insert(name);
    // The cast to unsigned char keeps std::tolower defined for bytes with the top bit set.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    lower.insert(name);
    // Every name decodes to its own code.
    std::u16string reference(1, u'&');
    reference.append(references[i].name, references[i].name + std::strlen(references[i].name));
    reference += u';';
    // A single char16_t per name means every table code lies in the BMP.
    EXPECT_EQ(DecodeEntities(reference), std::u16string(1, char16_t(references[i].code)))
        << references[i].name;
  }
  EXPECT_EQ(exact.size(), 253u);
  // 253 names fold to 189 distinct lower-case forms.
  EXPECT_EQ(lower.size(), 253u - 64u);  // 64 pairs differ only in case
}

}  // namespace
