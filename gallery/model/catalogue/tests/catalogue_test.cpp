// The catalogue file, installed versions and the integer version rule.
#include "gallery/model/catalogue/catalogue.h"

#include <gtest/gtest.h>

#include "gallery/model/catalogue/library_versions.h"
#include "gallery/model/tests/test_folders.h"

namespace gallery {
namespace {

using testing::CTempFolder;
using testing::ReadFile;
using testing::WriteFile;

// Field-by-field equality, so the assertions can compare whole entries.
bool operator==(const CatalogueEntry& a, const CatalogueEntry& b) {
  return a.name == b.name && a.url == b.url && a.ver == b.ver && a.size == b.size &&
         a.describe == b.describe;
}

// Wraps items in the declaration and root element of a catalogue file.
std::string Markup(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>" + items + "</root>\n";
}

// The first item fills every field and decodes &amp;. The second repeats ver, so "2" wins, and the
// unknown element is ignored. The third has no name and is dropped.
TEST(CatalogueFile, FieldsInAnyOrderOptionalAndTheLastOfARepeatedOneCounts) {
  CTempFolder folder;
  std::u16string file = CatalogueFilePathOf(folder.Path());
  WriteFile(file, Markup("<item><ver>3</ver><name>建筑</name><url>http://h/a.zip</url>"
                         "<size>1200</size><describe>门窗 &amp; 家具</describe></item>"
                         "<item><name>机械</name><ver>1</ver><ver>2</ver><other>x</other></item>"
                         "<item><describe>no name</describe><url>http://h/b.zip</url></item>"));
  std::vector<CatalogueEntry> catalogue;
  LoadCatalogue(file, u"", &catalogue);
  ASSERT_EQ(catalogue.size(), 2u);  // an item without a name is no library
  EXPECT_TRUE(catalogue[0] ==
              (CatalogueEntry{u"建筑", u"http://h/a.zip", u"3", u"1200", u"门窗 & 家具"}));
  // Listed without a url: it can be shown but never downloaded.
  EXPECT_TRUE(catalogue[1] == (CatalogueEntry{u"机械", u"", u"2", u"", u""}));

  // Loading again appends.
  LoadCatalogue(file, u"", &catalogue);
  EXPECT_EQ(catalogue.size(), 4u);
}

// Of the ten names, only the last one is accepted. The others are rejected: relative parts,
// separators, a drive colon, reserved device names with or without an extension, a trailing dot,
// and 我的收藏.
TEST(CatalogueFile, NamesThatCannotBeOneLibraryFolderAreLeftOut) {
  CTempFolder folder;
  std::u16string file = CatalogueFilePathOf(folder.Path());
  std::string items;
  for (const char* name :
       {"..", ".", "a\\b", "a/b", "C:x", "CON", "lpt1.txt", "trailing.", "我的收藏", "好的"}) {
    items += std::string("<item><name>") + name + "</name><url>http://h/x.zip</url></item>";
  }
  WriteFile(file, Markup(items));
  std::vector<CatalogueEntry> catalogue;
  LoadCatalogue(file, u"", &catalogue);
  ASSERT_EQ(catalogue.size(), 1u);
  EXPECT_EQ(catalogue[0].name, u"好的");
}

// Each case rewrites the stored file first, so every reply is judged against the same state. The
// one loaded entry shows whether the reply or the old file was used.
TEST(CatalogueFile, AReplyReplacesTheFileOnlyWhenItIsACatalogue) {
  CTempFolder folder;
  std::u16string file = CatalogueFilePathOf(folder.Path());
  const std::string stored = Markup("<item><name>旧</name></item>");
  struct Case {
    const char16_t* reply;
    const char16_t* firstName;  // of the catalogue used
    bool replaced;
  };
  const Case cases[] = {
      {u"<root><item><name>新</name></item></root>", u"新", true},
      {u"", u"旧", false},                                               // empty: the file
      {u"<root><item><name>新</name></item>", u"旧", false},             // not well-formed
      {u"<html><body>Service Unavailable</body></html>", u"旧", false},  // not a catalogue
      {u"<root/><root/>", u"旧", false},
  };
  // The byte comparison with stored tells whether the reply was written over the file.
  for (const Case& c : cases) {
    WriteFile(file, stored);
    std::vector<CatalogueEntry> catalogue;
    LoadCatalogue(file, c.reply, &catalogue);
    ASSERT_EQ(catalogue.size(), 1u) << base::Utf16ToUtf8(c.reply);
    EXPECT_EQ(catalogue[0].name, c.firstName);
    EXPECT_EQ(ReadFile(file) != stored, c.replaced) << base::Utf16ToUtf8(c.reply);
  }
  // Without a file a broken reply leaves the catalogue empty; a good one makes the file.
  CTempFolder empty;
  std::u16string newFile = CatalogueFilePathOf(empty.Path());
  std::vector<CatalogueEntry> catalogue;
  // Without a stored file, a broken reply yields no entries and writes nothing.
  LoadCatalogue(newFile, u"<root><item>", &catalogue);
  EXPECT_TRUE(catalogue.empty());
  LoadCatalogue(newFile, u"<root><item><name>新</name></item></root>", &catalogue);
  EXPECT_EQ(catalogue.size(), 1u);
  EXPECT_NE(ReadFile(newFile).find("<name>新</name>"), std::string::npos);
}

// The lookup is case-sensitive and does not trim; an empty catalogue with an empty name still
// gives a default entry.
TEST(CatalogueFile, LookUpIsExactAndAMissingNameGivesAnEmptyEntry) {
  std::vector<CatalogueEntry> catalogue = {{u"Landscape", u"u", u"1", u"2", u"d"},
                                           {u"建筑", u"v", u"3", u"4", u"e"}};
  EXPECT_EQ(FindCatalogueEntry(catalogue, u"建筑").url, u"v");
  EXPECT_TRUE(FindCatalogueEntry(catalogue, u"landscape") == CatalogueEntry());
  EXPECT_TRUE(FindCatalogueEntry(catalogue, u"建筑 ") == CatalogueEntry());
  EXPECT_TRUE(FindCatalogueEntry({}, u"") == CatalogueEntry());
}

// A trailing slash on the service address does not double the slash before the catalogue path.
TEST(CatalogueFile, AddressOfTheCatalogueAtTheService) {
  EXPECT_EQ(CatalogueUrlOf(u"http://127.0.0.1:8080"),
            u"http://127.0.0.1:8080/oss/gallery_download_url");
  EXPECT_EQ(CatalogueUrlOf(u"https://h/"), u"https://h/oss/gallery_download_url");
}

TEST(LibraryVersions, ComparedAsIntegers) {
  struct Case {
    const char16_t* catalogue;
    const char16_t* installed;
    bool newer;
  };
  const Case cases[] = {
      {u"12", u"9", true},  // not text order
      {u"9", u"12", false},
      {u"3", u"3", false},
      {u"1", u"0", true},  // never installed
      {u"0", u"0", false},
      {u"", u"0", false},    // no version reads as 0
      {u" 7", u"6x", true},  // blanks before, other characters after the digits
      {u"abc", u"-1", true},
      {u"99999999999999999999999", u"9223372036854775806", true},  // saturates
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNewerVersion(c.catalogue, c.installed), c.newer)
        << base::Utf16ToUtf8(c.catalogue) << " vs " << base::Utf16ToUtf8(c.installed);
  }
  EXPECT_EQ(DecimalValue(u"+42"), 42);
  EXPECT_EQ(DecimalValue(u"-42"), -42);
  // Parsing stops at the blank after 5, so the 6 is not read.
  EXPECT_EQ(DecimalValue(u"\t\n 5 6"), 5);
}

// Writing one key keeps the other keys, and writing the same key again replaces its value.
TEST(LibraryVersions, MissingFileOrKeyReadsAsZeroAndWritesKeepTheOthers) {
  CTempFolder folder;
  EXPECT_EQ(ReadInstalledVersion(folder.Path(), u"建筑"), u"0");
  ASSERT_TRUE(WriteInstalledVersion(folder.Path(), u"建筑", u"12"));
  ASSERT_TRUE(WriteInstalledVersion(folder.Path(), u"机械", u"3"));
  ASSERT_TRUE(WriteInstalledVersion(folder.Path(), u"建筑", u"13"));
  EXPECT_EQ(ReadInstalledVersion(folder.Path(), u"建筑"), u"13");
  EXPECT_EQ(ReadInstalledVersion(folder.Path(), u"机械"), u"3");
  EXPECT_EQ(ReadInstalledVersion(folder.Path(), u"电气"), u"0");
  // The value is read into 25 characters.
  ASSERT_TRUE(WriteInstalledVersion(folder.Path(), u"电气", std::u16string(40, u'7')));
  // Forty sevens read back as twenty-four: the 25-character buffer holds the terminator too.
  EXPECT_EQ(ReadInstalledVersion(folder.Path(), u"电气"), std::u16string(24, u'7'));
}

}  // namespace
}  // namespace gallery
