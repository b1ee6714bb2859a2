/*
 * Exercises CXmlDocument through its public calls. SetText parses text into a table of entries and
 * returns whether the document is well formed. Entry 0 is the whole document, and there is one
 * entry per element in text order, each with start, length, tag lengths, level, flags, and parent,
 * child and sibling indices. GetDiagnostics reports problems as a string of XML-like records.
 * Navigation keeps a parent, main and child position that FindElement, FindChildElement,
 * EnterElement and LeaveElement move. AddElement edits the text, and its table is checked against
 * a fresh parse of the result.
 */
#include "shared/xml/xml_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/base/text.h"

namespace {

// UTF-8 copies make gtest failure messages readable.
std::string Narrow(const std::u16string& text) {
  return base::Utf16ToUtf8(text);
}

// --- Well-formedness and diagnostics -------------------------------------------

struct ParseCase {
  const char16_t* text;
  bool wellFormed;
  // Expected concatenation of report records in the order they are emitted; empty when there are
  // none.
  const char16_t* diagnostics;
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ResultAndDiagnostics) {
  const ParseCase& c = GetParam();
  CXmlDocument document;
  EXPECT_EQ(document.SetText(c.text), c.wellFormed) << Narrow(c.text);
  EXPECT_EQ(Narrow(document.GetDiagnostics()), Narrow(c.diagnostics)) << Narrow(c.text);
}

// Offsets count UTF-16 units from the start of the text to the "<" of the offending markup:
// "<a></b></a>" puts the lone "</b>" at 3. In the DOCTYPE case, "<!X>" starts at 40 after the
// 13-unit opening, the 17-unit ELEMENT declaration and the 10-unit comment. Syntax errors inside a
// document type subset are reported while SetText still returns true.
INSTANTIATE_TEST_SUITE_P(
    Markup, ParseTest,
    testing::Values(
        ParseCase{u"", false, u""}, ParseCase{u"<a/>", true, u""},
        ParseCase{u"<a/><b/>", false, u"<root_has_sibling/>"},
        ParseCase{u"just text", false, u"<no_root_element/>"},
        ParseCase{u"<!-- only a comment -->", false, u"<no_root_element/>"},
        ParseCase{u"<?xml version=\"1.0\"?>\r\n<!DOCTYPE a>\r\n<a>x</a>\r\n", true, u""},
        ParseCase{u"<a><b></a>", false,
                  u"<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>"},
        ParseCase{u"<a></b></a>", false, u"<lone_end_tag tagname=\"b\" offset=\"3\"/>"},
        ParseCase{u"<a><b>", false,
                  u"<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"6\"/>"
                  u"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"6\"/>"
                  u"<root_has_sibling/>"},  // b now follows a at the top level
        ParseCase{u"<a><1></a>", false, u"<first_tag_syntax offset=\"3\"/>"},
        ParseCase{u"<a><!x></a>", false, u"<exclamation_tag_syntax offset=\"3\"/>"},
        ParseCase{u"<a><!-x></a>", false, u"<comment_tag_syntax offset=\"3\"/>"},
        ParseCase{u"<a><![x></a>", false, u"<cdata_section_syntax offset=\"3\"/>"},
        ParseCase{u"<a><!--></a>", true, u""},  // <!--> is a whole comment
        ParseCase{u"<a><? x", false,
                  u"<unterminated_tag_syntax type=\"processing_instruction\" offset=\"3\"/>"
                  u"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"7\"/>"},
        ParseCase{u"<a/><", false, u"<unterminated_tag_syntax type=\"tag\" offset=\"4\"/>"},
        ParseCase{u"<a x=\"1>", false,
                  u"<unterminated_tag_syntax type=\"start_tag\" offset=\"0\"/><no_root_element/>"},
        ParseCase{u"<a/></a", false, u"<unterminated_tag_syntax type=\"end_tag\" offset=\"4\"/>"},
        ParseCase{u"<a><![CDATA[x]]</a>", false,
                  u"<unterminated_tag_syntax type=\"cdata_section\" offset=\"3\"/>"
                  u"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"19\"/>"},
        ParseCase{u"<!DOCTYPE a [<!ELEMENT a \"x>\"><!-- c --><!X>]><a/>", true,
                  u"<doctype_tag_syntax offset=\"40\"/>"},
        ParseCase{u"<!DOCTYPE a [<!ELEMENT a", false,
                  u"<unterminated_tag_syntax type=\"document_type\" offset=\"0\"/>"
                  u"<no_root_element/>"},
        // A delimiter counts only past the opening: "<?>" does not end itself.
        ParseCase{u"<a><?></a>", false,
                  u"<unterminated_tag_syntax type=\"processing_instruction\" offset=\"3\"/>"
                  u"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"10\"/>"},
        ParseCase{u"<a><?"
                  u"?></a>",
                  true, u""},  // split: no trigraph
        // Inner markup of a document type declaration makes no elements.
        ParseCase{u"<!DOCTYPE a [<x y=\">\"><?p?>]><a/>", true, u""},
        ParseCase{u"<!DOCTYPE a [<1>]><a/>", true, u"<first_tag_syntax offset=\"13\"/>"},
        // A start tag: ">" inside quotes does not end it.
        ParseCase{u"<a x=\"1>2\" y='>'/>", true, u""},
        ParseCase{u"<run flag=\"1024\" hwnd=\"132456\" class=\"\\lib\\doors\" oper=\"0\"/>", true,
                  u""},
        // The stray "<" is an error node of its own.
        ParseCase{u"<a><<b/></a>", false, u"<first_tag_syntax offset=\"3\"/>"}));

// --- Entry table shape ------------------------------------------------------------

TEST(EntryTable, UnendedElementLeavesItsChildrenToItsParent) {
  // b is never closed: its children c and d become a's children after b.
  CXmlDocument document;
  std::u16string text = u"<a><b><c/><d></d></a>";
  EXPECT_FALSE(document.SetText(text));
  // The document entry at 0, then a, b, c and d.
  ASSERT_EQ(document.EntryCount(), 5);
  const ElementEntry& a = document.Entry(1);
  const ElementEntry& b = document.Entry(2);
  // The unclosed a runs from 0 to the end of the 21-unit text.
  EXPECT_EQ(a.length, int32_t(text.size()));
  EXPECT_TRUE(b.Has(ElementEntry::kUnended));
  // An unended element spans only its start tag, so b covers "<b>", 3 units.
  EXPECT_EQ(b.length, 3);
  EXPECT_EQ(b.EndTagLength(), 0);
  // Child and sibling links are entry indices, and entry 0 can never be a child, so 0 means no
  // first child.
  EXPECT_EQ(b.firstChild, 0);
  EXPECT_EQ(a.firstChild, 2);
  // c takes b's place as a's next child after b, since b holds none.
  EXPECT_EQ(b.next, 3);
  EXPECT_EQ(document.Entry(3).parent, 1);
  EXPECT_EQ(document.Entry(4).parent, 1);
  EXPECT_FALSE(document.Entry(3).Has(ElementEntry::kFirstChild));
  EXPECT_EQ(document.Entry(2).prev, 4);  // first child's prev is the last child
  // Ill-formedness is recorded as a flag on entry 0.
  EXPECT_TRUE(document.Entry(0).Has(ElementEntry::kDocIllFormed));

  // Navigation sees the children of a in text order.
  std::vector<int32_t> order;
  ASSERT_TRUE(document.FindElement(u"a"));
  while (document.FindChildElement()) order.push_back(document.ChildPosition());
  EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 4}));
}

TEST(EntryTable, BadMarkupFlagMovesUpFromUnendedElement) {
  CXmlDocument document;
  document.SetText(u"<a><b><1></a>");
  // "<1>" lies in b's content, but b is unended and its content belongs to a, so the flag is set
  // on a instead.
  EXPECT_FALSE(document.Entry(2).Has(ElementEntry::kHasBadMarkup));
  EXPECT_TRUE(document.Entry(1).Has(ElementEntry::kHasBadMarkup));
}

TEST(EntryTable, PackedFieldsAndLevels) {
  CXmlDocument document;
  ASSERT_TRUE(document.SetText(u"<root a='1'>\r\n <item>x</item >\r\n</root>"));
  const ElementEntry& root = document.Entry(1);
  const ElementEntry& item = document.Entry(2);
  // "<root a='1'>" is 12 units and "</root>" is 7.
  EXPECT_EQ(root.StartTagLength(), 12);
  EXPECT_EQ(root.EndTagLength(), 7);
  // 12 units of start tag plus "\r\n " put "<item>" at 15.
  EXPECT_EQ(item.start, 15);
  EXPECT_EQ(item.StartTagLength(), 6);
  // The space inside "</item >" counts, so 8 units.
  EXPECT_EQ(item.EndTagLength(), 8);
  // Level is 0 at the top and grows by one per enclosing element.
  EXPECT_EQ(item.Level(), 1);
  EXPECT_EQ(root.Level(), 0);
  EXPECT_EQ(document.Entry(0).length, int32_t(document.GetText().size()));
}

TEST(EntryTable, GrowsAcrossBlockBoundaries) {
  // 200,000 elements in a text too short for the initial reservation.
  std::u16string text = u"<r>";
  for (int i = 0; i < 200000; ++i) text += u"<i/>";
  text += u"</r>";
  CXmlDocument document;
  ASSERT_TRUE(document.SetText(text));
  // One document entry, one for r and 200,000 for the i elements.
  EXPECT_EQ(document.EntryCount(), 200002);
  // Each "<i/>" is 4 units after the 3-unit "<r>", so entry k (k ≥ 2) starts at 3 + 4·(k − 2).
  // Entry 65536 is an index past 2^16.
  EXPECT_EQ(document.Entry(200001).start, 3 + 4 * 199999);
  EXPECT_EQ(document.Entry(65536).start, 3 + 4 * 65534);
}

TEST(EntryTable, OverlongTagsAreBadMarkup) {
  CXmlDocument document;
  // 3 + 1021 + 1 = 1025 units. Test RefusesUnusableNames shows an end tag of 1023 units is still
  // accepted.
  std::u16string longEndTag = u"</a" + std::u16string(1021, u' ') + u">";
  EXPECT_FALSE(document.SetText(u"<a>" + longEndTag + u"</a>"));
  EXPECT_EQ(Narrow(document.GetDiagnostics()), "<tag_too_long offset=\"3\"/>");
  EXPECT_EQ(document.Entry(1).length,
            int32_t(document.GetText().size()));  // closed by the last tag
  std::u16string longStartTag =
      u"<b" + std::u16string(ElementEntry::kMaxStartTagLength, u' ') + u">";
  EXPECT_FALSE(document.SetText(u"<a>" + longStartTag + u"</a>"));
  EXPECT_EQ(Narrow(document.GetDiagnostics()), "<tag_too_long offset=\"3\"/>");
  // The element that contains the overlong tag carries the bad-markup flag.
  EXPECT_TRUE(document.Entry(1).Has(ElementEntry::kHasBadMarkup));
}

TEST(EntryTable, DeepNestingKeepsLevelOutOfTheFlagBits) {
  // Beyond 2^20 open elements an unclamped level would reach the Unended bit.
  constexpr int kDepth = (1 << 20) + 2;
  std::u16string text;
  // Each level adds 3 units for "<a>" and 4 for "</a>".
  text.reserve(size_t(kDepth) * 7);
  for (int i = 0; i < kDepth; ++i) text += u"<a>";
  for (int i = 0; i < kDepth; ++i) text += u"</a>";
  CXmlDocument document;
  ASSERT_TRUE(document.SetText(std::move(text)));
  // Entries follow text order and each a nests in the previous one, so entry kDepth is the
  // deepest, at true level kDepth − 1. Level reports that as 0xFFFF.
  const ElementEntry& deepest = document.Entry(kDepth);
  EXPECT_EQ(deepest.Level(), 0xFFFF);
  EXPECT_FALSE(deepest.Has(ElementEntry::kUnended));
  EXPECT_FALSE(deepest.Has(ElementEntry::kHasBadMarkup));
}

TEST(EntryTable, StrayEndTagsAgainstDeepNestingStayFast) {
  // Each stray end tag would otherwise search the whole stack of open names.
  std::u16string text;
  for (int i = 0; i < 50000; ++i) text += u"<a>";
  // Every "</b>" is a lone end tag against 50,000 open a elements. The test has no timing check,
  // so slowness shows only as a long run.
  for (int i = 0; i < 50000; ++i) text += u"</b>";
  CXmlDocument document;
  EXPECT_FALSE(document.SetText(text));
  EXPECT_TRUE(document.FindElement(u"a"));
}

// --- Names and attributes -----------------------------------------------------------

struct NameCase {
  const char16_t* text;
  const char16_t* requested;
  // Whether FindElement should succeed for the requested name.
  bool found;
};

class FindElementTest : public testing::TestWithParam<NameCase> {};

TEST_P(FindElementTest, MatchesByNameRule) {
  CXmlDocument document;
  document.SetText(GetParam().text);
  EXPECT_EQ(document.FindElement(GetParam().requested), GetParam().found)
      << Narrow(GetParam().text) << " / " << Narrow(GetParam().requested);
}

// Names match whole and case-sensitively, so "it" and "item" never match each other. "item[1]" and
// "item/x" find item, but "/item" does not. The empty request finds any element. In "<a=b/>" the
// name ends at "=".
INSTANTIATE_TEST_SUITE_P(
    Names, FindElementTest,
    testing::Values(NameCase{u"<item/>", u"it", false}, NameCase{u"<it/>", u"item", false},
                    NameCase{u"<item/>", u"item", true}, NameCase{u"<item/>", u"Item", false},
                    NameCase{u"<item/>", u"item[1]", true}, NameCase{u"<item/>", u"item/x", true},
                    NameCase{u"<item/>", u"/item", false}, NameCase{u"<item/>", u"", true},
                    NameCase{u"<名称 x='1'/>", u"名称", true}, NameCase{u"<a=b/>", u"a", true}));

struct AttributeCase {
  const char16_t* text;
  const char16_t* name;
  // Expected value; "" when the attribute is absent.
  const char16_t* value;
};

class AttributeTest : public testing::TestWithParam<AttributeCase> {};

TEST_P(AttributeTest, ReadsValue) {
  CXmlDocument document;
  document.SetText(GetParam().text);
  ASSERT_TRUE(document.FindElement());
  EXPECT_EQ(Narrow(document.GetAttribute(GetParam().name)), Narrow(GetParam().value))
      << Narrow(GetParam().text);
}

// An unquoted value runs on past "/", so "a=1/" gives "1/". An attribute without "=" returns its
// own name. Known references are decoded, and unknown or invalid ones are kept as written. Names
// match whole and case-sensitively, so "ab" is not taken for "a".
INSTANTIATE_TEST_SUITE_P(
    Attributes, AttributeTest,
    testing::Values(AttributeCase{u"<x a=1/>", u"a", u"1/"},
                    AttributeCase{u"<x flag>", u"flag", u"flag"},
                    AttributeCase{u"<x a = \"v w\" b='q'/>", u"b", u"q"},
                    AttributeCase{u"<x a=\"&lt;&#65;&#x41;&nbsp;\"/>", u"a", u"<AA\u00A0"},
                    AttributeCase{u"<x a=\"&unknown; &#0; & b\"/>", u"a", u"&unknown; &#0; & b"},
                    AttributeCase{u"<x ab='1' a='2'/>", u"a", u"2"},
                    AttributeCase{u"<x a='1'/>", u"b", u""},
                    AttributeCase{u"<x a='1'/>", u"A", u""}, AttributeCase{u"<x a=''/>", u"a", u""},
                    // The value is read from the start tag only: a stray quote that
                    // does not end the tag does not reach into the next element.
                    AttributeCase{u"<x y>z='1'</x>", u"z", u""},
                    AttributeCase{u"<x 'q><y '  a=\"1\"/></x>", u"a", u""},
                    AttributeCase{u"<run flag=\"12\" hwnd=\"0x3A04\"/>", u"hwnd", u"0x3A04"}));

TEST(Attributes, EmptyWithoutMainElement) {
  CXmlDocument document;
  document.SetText(u"<x a='1'/>");
  // SetText selects no main element, and GetAttribute reads only from the main element, so it
  // returns "".
  EXPECT_EQ(document.GetAttribute(u"a"), u"");
}

TEST(Attributes, EmptyElementDetection) {
  struct Case {
    const char16_t* text;
    bool empty;
  };
  for (const Case& c :
       {Case{u"<a/>", true}, Case{u"<a x=\"1\"/>", true}, Case{u"<a x=\"1\" />", true},
        Case{u"<a x=1/>", false}, Case{u"<a x=1 />", true}}) {
    CXmlDocument document;
    document.SetText(c.text);
    // An element written as "<a/>" has no end tag and is not flagged unended. In "<a x=1/>" the
    // "/" belongs to the unquoted value, so the tag is a plain start tag left unended.
    EXPECT_EQ(
        document.Entry(1).EndTagLength() == 0 && !document.Entry(1).Has(ElementEntry::kUnended),
        c.empty)
        << Narrow(c.text);
  }
}

// --- Element text -------------------------------------------------------------------------

struct TextCase {
  const char16_t* text;
  const char16_t* content;
};

class ElementTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ElementTextTest, ReadsContent) {
  CXmlDocument document;
  document.SetText(GetParam().text);
  ASSERT_TRUE(document.FindElement());
  EXPECT_EQ(Narrow(document.GetElementText()), Narrow(GetParam().content))
      << Narrow(GetParam().text);
}

// Comments and processing instructions add nothing, CDATA content is added as written, and
// references are decoded, including &#x1F600; past the BMP. Whitespace-only content is kept. Any
// child element makes the text empty.
INSTANTIATE_TEST_SUITE_P(
    Content, ElementTextTest,
    testing::Values(TextCase{u"<a>x<!--c--> <![CDATA[<y>]]></a>", u"x<y>"},
                    TextCase{u"<a>  </a>", u"  "}, TextCase{u"<a><b/>t</a>", u""},
                    TextCase{u"<a/>", u""}, TextCase{u"<a>", u""},
                    TextCase{u"<a>&lt;&amp;&#x1F600;</a>", u"<&\U0001F600"},
                    TextCase{u"<a>one <?pi x?>two</a>", u"one two"},
                    // A CDATA node too short for its own delimiters adds nothing.
                    TextCase{u"<a><![C]]>x</a>", u"x"}, TextCase{u"<a><![CDATA[]]></a>", u""}));

TEST(ElementText, ChildTextAndNavigation) {
  CXmlDocument document;
  ASSERT_TRUE(
      document.SetText(u"<root><is_force>1</is_force><description>a</description><description>b</"
                       u"description></root>"));
  // No child has been found yet, so there is no child text.
  EXPECT_EQ(document.GetChildText(), u"");
  ASSERT_TRUE(document.FindChildElement(u"is_force"));  // finds root first
  EXPECT_EQ(document.GetChildText(), u"1");
  std::u16string all;
  while (document.FindChildElement(u"description")) all += document.GetChildText();
  EXPECT_EQ(all, u"ab");
  // An element with child elements reports empty text.
  EXPECT_EQ(document.GetElementText(), u"");  // root has children
}

TEST(Navigation, EnterAndLeave) {
  CXmlDocument document;
  ASSERT_TRUE(document.SetText(u"<r><a><b/></a><c/></r>"));
  EXPECT_FALSE(document.EnterElement());  // no main element yet
  EXPECT_FALSE(document.LeaveElement());
  ASSERT_TRUE(document.FindElement(u"r"));
  ASSERT_TRUE(document.EnterElement());
  // Entering moves the main element r, entry 1, into the parent position and leaves no main
  // element (0).
  EXPECT_EQ(document.ParentPosition(), 1);
  EXPECT_EQ(document.MainPosition(), 0);
  ASSERT_TRUE(document.FindElement(u"c"));
  // Searches only run forward from the main position.
  EXPECT_FALSE(document.FindElement(u"a"));  // a lies before c
  ASSERT_TRUE(document.LeaveElement());
  EXPECT_EQ(document.MainPosition(), 1);
  // Leaving restores r as main and makes the element last found inside it, c at entry 4, the
  // child.
  EXPECT_EQ(document.ChildPosition(), 4);
  // r has no later sibling at the top level.
  EXPECT_FALSE(document.FindElement());
  document.ResetPosition();
  ASSERT_TRUE(document.FindChildElement(u"a"));
  // With a found as child of r, entering makes r the parent and a, entry 2, the main element.
  ASSERT_TRUE(document.EnterElement());  // enters r with a as the main element
  EXPECT_EQ(document.MainPosition(), 2);
  ASSERT_TRUE(document.FindChildElement(u"b"));
  EXPECT_EQ(document.ChildPosition(), 3);
}

// --- Adding elements --------------------------------------------------------------------------

TEST(AddElement, BuildsTheDocumentedText) {
  CXmlDocument document;
  ASSERT_TRUE(document.AddElement(u"root"));
  ASSERT_TRUE(document.EnterElement());
  ASSERT_TRUE(document.AddElement(u"item", u"a<b"));
  ASSERT_TRUE(document.AddElement(u"item", u"c"));
  // Each added element is followed by "\r\n", an empty element gains a start and end tag around
  // it, and "<" in content is written as "&lt;".
  EXPECT_EQ(Narrow(document.GetText()),
            "<root>\r\n<item>a&lt;b</item>\r\n<item>c</item>\r\n</root>\r\n");
  // The table describes the new text exactly as a fresh parse does.
  CXmlDocument parsed;
  ASSERT_TRUE(parsed.SetText(document.GetText()));
  ASSERT_EQ(parsed.EntryCount(), document.EntryCount());
  for (int32_t i = 0; i < parsed.EntryCount(); ++i) {
    EXPECT_EQ(parsed.Entry(i).start, document.Entry(i).start) << i;
    EXPECT_EQ(parsed.Entry(i).length, document.Entry(i).length) << i;
    EXPECT_EQ(parsed.Entry(i).tagLengths, document.Entry(i).tagLengths) << i;
  }
  document.ResetPosition();
  ASSERT_TRUE(document.FindElement(u"root"));
  ASSERT_TRUE(document.FindChildElement(u"item"));
  // Child text comes back decoded.
  EXPECT_EQ(document.GetChildText(), u"a<b");
}

struct AddCase {
  const char16_t* text;
  const char16_t* path;  // elements to find and enter, then the main element to find ("" none)
  const char16_t* main;
  const char16_t* result;
};

class AddElementTest : public testing::TestWithParam<AddCase> {};

TEST_P(AddElementTest, InsertsAndShifts) {
  const AddCase& c = GetParam();
  CXmlDocument document;
  // Each case finds path, enters it, optionally finds main there, then adds <n>v</n>.
  document.SetText(c.text);
  ASSERT_TRUE(document.FindElement(c.path));
  ASSERT_TRUE(document.EnterElement());
  if (*c.main) {
    ASSERT_TRUE(document.FindElement(c.main));
  }
  ASSERT_TRUE(document.AddElement(u"n", u"v"));
  EXPECT_EQ(Narrow(document.GetText()), Narrow(c.result));
  // The added element becomes the main element.
  EXPECT_EQ(document.GetElementText(), u"v");
  // Every entry still describes the text: compare with a fresh parse.
  CXmlDocument parsed;
  parsed.SetText(document.GetText());
  // Every parsed entry must match some edited entry anywhere in the table, so only positions and
  // lengths are compared, not the order of entries.
  for (int32_t i = 0; i < parsed.EntryCount(); ++i) {
    bool matched = false;
    for (int32_t j = 0; j < document.EntryCount() && !matched; ++j) {
      matched = parsed.Entry(i).start == document.Entry(j).start &&
                parsed.Entry(i).length == document.Entry(j).length &&
                parsed.Entry(i).tagLengths == document.Entry(j).tagLengths;
    }
    EXPECT_TRUE(matched) << "entry " << i;
  }
}

// "<p/>" and "<p a='1' />" lose their "/" and gain an end tag, with the space before ">" kept.
// With a main element, the new one goes right after it; with none, it goes after the last child. A
// "\r\n" always follows the new end tag, but one is added before it only when the parent had no
// content.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddElementTest,
    testing::Values(AddCase{u"<p/>", u"p", u"", u"<p>\r\n<n>v</n>\r\n</p>"},
                    AddCase{u"<p a='1' />", u"p", u"", u"<p a='1' >\r\n<n>v</n>\r\n</p>"},
                    AddCase{u"<p></p>", u"p", u"", u"<p>\r\n<n>v</n>\r\n</p>"},
                    AddCase{u"<p>\r\n<a/>\r\n<b/>\r\n</p>", u"p", u"a",
                            u"<p>\r\n<a/>\r\n<n>v</n>\r\n<b/>\r\n</p>"},
                    AddCase{u"<p>\r\n<a/>\r\n</p>", u"p", u"", u"<p>\r\n<a/>\r\n<n>v</n>\r\n</p>"},
                    AddCase{u"<p><a/>text</p>", u"p", u"a", u"<p><a/><n>v</n>\r\ntext</p>"},
                    AddCase{u"<r><p><a/></p><q><b/></q></r>", u"r", u"p",
                            u"<r><p><a/></p><n>v</n>\r\n<q><b/></q></r>"}));

TEST(AddElement, RefusesUnusableNames) {
  CXmlDocument document;
  // An empty name is refused.
  EXPECT_FALSE(document.AddElement(u""));
  // A 1021-unit name is refused.
  EXPECT_FALSE(document.AddElement(std::u16string(1021, u'n')));
  // Refusals leave the text untouched and the table holding only entry 0.
  EXPECT_EQ(document.GetText(), u"");  // unchanged by the refusals
  EXPECT_EQ(document.EntryCount(), 1);
  EXPECT_TRUE(document.AddElement(std::u16string(1020, u'n'), u"x"));
  // "</" + 1020 units + ">" makes 1023.
  EXPECT_EQ(document.Entry(1).EndTagLength(), 1023);
}

TEST(AddElement, ManyItemsIntoOneParent) {
  CXmlDocument document;
  document.AddElement(u"root");
  document.EnterElement();
  // With the parent entered and no main element, each add goes after the last child, so the items
  // keep insertion order.
  for (int i = 0; i < 20000; ++i) document.AddElement(u"item", u"x");
  document.ResetPosition();
  ASSERT_TRUE(document.FindElement(u"root"));
  int count = 0;
  while (document.FindChildElement(u"item")) ++count;
  EXPECT_EQ(count, 20000);
  CXmlDocument parsed;
  EXPECT_TRUE(parsed.SetText(document.GetText()));
  // The edited table has as many entries as a fresh parse of the text.
  EXPECT_EQ(parsed.EntryCount(), document.EntryCount());
}

// --- Diagnostics limit ------------------------------------------------------------------------

TEST(Diagnostics, StopGrowingAtOneThousandCharacters) {
  std::u16string text = u"<a>";
  // Each stray "</b>" adds a lone_end_tag record of some 40 units.
  for (int i = 0; i < 500; ++i) text += u"</b>";
  text += u"</a>";
  CXmlDocument document;
  EXPECT_FALSE(document.SetText(text));
  const std::u16string& diagnostics = document.GetDiagnostics();
  // Reports stop once the string reaches 1000 units, but the record that crosses the limit is
  // finished whole, so the size stays below 1040 and ends in "/>".
  EXPECT_GE(diagnostics.size(), 1000u);
  EXPECT_LT(diagnostics.size(), 1040u);
  EXPECT_EQ(diagnostics.substr(diagnostics.size() - 2), u"/>");
}

}  // namespace
