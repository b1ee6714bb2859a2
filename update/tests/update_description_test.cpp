/*
 * Checks how an XML update description overrides the update values taken from the command line.
 * Each case parses text into a document, starts from fixed command-line values and applies the
 * description, so the expectations show which elements are read, in what order, and what missing,
 * malformed, repeated or misplaced elements do. A file test covers reading from disk, where a
 * missing or malformed file reports failure and leaves the values as they were.
 */
#include "update/core/update_description.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "shared/xml/xml_document.h"

namespace update {
namespace {

// Command-line values that a description may replace.
UpdateValues CommandLineValues() {
  // Every value differs from anything a description sets, so a field that a case expects untouched
  // shows up with its "cmd-" value.
  UpdateValues v;
  v.forced = false;
  v.newestVersion = u"cmd-version";
  v.notesTitle = u"cmd-title";
  v.installerUrl = u"cmd-url";
  v.updateNotes = u"cmd$$notes$$";
  return v;
}

// Applies the description text to a fresh copy of the command-line values.
UpdateValues Apply(const std::u16string& xml) {
  CXmlDocument document;
  document.SetText(xml);
  UpdateValues v = CommandLineValues();
  ApplyUpdateDescription(document, &v);
  return v;
}

// Fields are looked up one after another, each after the element the previous one matched, and a
// missing field leaves the position where it was; this is why a title placed before is_force is
// never found. Once a root is present the notes are rebuilt from num_description and that many
// following description elements, each ending in "$$". A missing, non-numeric or negative count
// gives empty notes, and a count of 2 over three lines takes only "one$$two$$". With two roots,
// the second root's values are what remain.
TEST(UpdateDescription, ReadsFieldsInTheirOrder) {
  struct Case {
    const char* what;
    std::u16string xml;
    bool forced;
    std::u16string version, title, url, notes;
  } cases[] = {
      {"complete",
       u"<root><is_force>1</is_force><curversionnow_name>2.0.0.1</curversionnow_name>"
       u"<curversionnow_title>新版</curversionnow_title><updaateExeUrl>http://h/a.exe</"
       u"updaateExeUrl>"
       u"<num_description>2</num_description><description>one</description>"
       u"<description>two</description><description>three</description></root>",
       true, u"2.0.0.1", u"新版", u"http://h/a.exe", u"one$$two$$"},
      {"count missing: no notes although lines exist",
       u"<root><description>one</description></root>", false, u"cmd-version", u"cmd-title",
       u"cmd-url", u""},
      {"title before is_force is not seen",
       u"<root><curversionnow_title>early</curversionnow_title><is_force>1</is_force></root>", true,
       u"cmd-version", u"cmd-title", u"cmd-url", u""},
      {"a missing field leaves the child position",
       u"<root><curversionnow_title>T</curversionnow_title><num_description>1</num_description>"
       u"<description>d</description></root>",
       false, u"cmd-version", u"T", u"cmd-url", u"d$$"},
      {"entities and CDATA",
       u"<root><num_description>2</num_description>"
       u"<description>a &amp; b</description><description><![CDATA[<x>]]></description></root>",
       false, u"cmd-version", u"cmd-title", u"cmd-url", u"a & b$$<x>$$"},
      {"non-numeric values count as 0",
       u"<root><is_force>yes</is_force><num_description>many</num_description>"
       u"<description>d</description></root>",
       false, u"cmd-version", u"cmd-title", u"cmd-url", u""},
      {"lines before the count are skipped",
       u"<root><description>early</description><num_description>5</num_description>"
       u"<description>late</description></root>",
       false, u"cmd-version", u"cmd-title", u"cmd-url", u"late$$"},
      {"whitespace kept", u"<root><curversionnow_name> 2.0 </curversionnow_name></root>", false,
       u" 2.0 ", u"cmd-title", u"cmd-url", u""},
      {"no root: nothing changes", u"<update><is_force>1</is_force></update>", false,
       u"cmd-version", u"cmd-title", u"cmd-url", u"cmd$$notes$$"},
      {"a second root is read the same way",
       u"<root><num_description>1</num_description><description>a</description></root>"
       u"<root><is_force>1</is_force><num_description>1</num_description><description>b</"
       u"description></root>",
       true, u"cmd-version", u"cmd-title", u"cmd-url", u"b$$"},
      {"negative count takes nothing",
       u"<root><num_description>-3</num_description><description>a</description></root>", false,
       u"cmd-version", u"cmd-title", u"cmd-url", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateValues v = Apply(c.xml);
    EXPECT_EQ(v.forced, c.forced);
    EXPECT_EQ(v.newestVersion, c.version);
    EXPECT_EQ(v.notesTitle, c.title);
    EXPECT_EQ(v.installerUrl, c.url);
    EXPECT_EQ(v.updateNotes, c.notes);
  }
}

// The digest element is newer than the others: wherever it stands it is read, and it hides no
// field from the ordered search.
TEST(UpdateDescription, DigestIsReadWhereverItStands) {
  // substr(22) drops the 22-character is_force element, so the third layout puts Sha256 between
  // is_force and the fields that follow it.
  const std::u16string fields =
      u"<is_force>1</is_force><updaateExeUrl>http://h/a.exe</updaateExeUrl>"
      u"<num_description>1</num_description><description>d</description>";
  for (const std::u16string& xml :
       {u"<root><Sha256> ab12 </Sha256>" + fields + u"</root>",
        u"<root>" + fields + u"<Sha256> ab12 </Sha256></root>",
        u"<root><is_force>1</is_force><Sha256> ab12 </Sha256>" + fields.substr(22) + u"</root>"}) {
    UpdateValues v = Apply(xml);
    // The digest text is kept exactly as written, spaces included.
    EXPECT_EQ(v.installerDigest, u" ab12 ");
    EXPECT_TRUE(v.forced);
    EXPECT_EQ(v.installerUrl, u"http://h/a.exe");
    EXPECT_EQ(v.updateNotes, u"d$$");
  }
  EXPECT_EQ(Apply(u"<root>" + fields + u"</root>").installerDigest, u"");
  EXPECT_EQ(Apply(u"<root><sha256>ab</sha256></root>").installerDigest, u"");  // names are exact
}

TEST(UpdateDescription, FileMissingOrMalformedChangesNothing) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "update_description_test";
  std::filesystem::create_directories(folder);
  std::filesystem::path good = folder / "UDX_DRAW.xml";
  std::filesystem::path bad = folder / "bad.xml";
  // Written as raw bytes with a UTF-8 byte-order mark and an encoding declaration, so the reader
  // has to handle both to yield the expected notes.
  std::ofstream(good, std::ios::binary)
      << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><is_force>1</is_force>"
         "<num_description>1</num_description><description>\xE4\xBF\xAE\xE5\xA4\x8D</description></"
         "root>\n";
  // The closing tags do not match, so this document is malformed.
  std::ofstream(bad, std::ios::binary) << "<root><is_force>1</root></x>";

  auto path16 = [](const std::filesystem::path& p) { return p.generic_u16string(); };
  UpdateValues v = CommandLineValues();
  EXPECT_FALSE(ReadUpdateDescription(path16(folder / "missing.xml"), &v));
  // Neither failed read changes v: the command-line notes and forced flag survive.
  EXPECT_FALSE(ReadUpdateDescription(path16(bad), &v));
  EXPECT_EQ(v.updateNotes, u"cmd$$notes$$");
  EXPECT_FALSE(v.forced);
  ASSERT_TRUE(ReadUpdateDescription(path16(good), &v));
  EXPECT_TRUE(v.forced);
  EXPECT_EQ(v.updateNotes, u"修复$$");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace update
