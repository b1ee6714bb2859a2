/*
 * Unit tests for the gallery model's helpers: names taken from backslash paths, the .dwg extension
 * check, Chinese collation and its sort keys, the profile (INI) reader and writer, folder listing
 * and creation-time ordering. Tests that touch the disk work inside a CTempFolder, so their files
 * are removed when the test ends. The profile tests cover the lookup rules, that a rewritten file
 * keeps its encoding, and that a write cut short by SetWriteBudgetForTesting leaves the old file
 * in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gallery/model/chinese_collation.h"
#include "gallery/model/gallery_paths.h"
#include "gallery/model/gallery_tree.h"
#include "gallery/model/profile_file.h"
#include "gallery/model/tests/test_folders.h"
#include "shared/base/file.h"
#include "shared/base/text.h"

namespace gallery {
namespace {

using testing::CTempFolder;
using testing::MakeFolder;
using testing::ReadFile;
using testing::WriteFile;

TEST(NameFromPath, Cases) {
  struct Case {
    const char16_t* path;
    bool keep;
    const char16_t* name;
  };
  // Each row gives a path, whether to keep the extension, and the expected name. The last two rows
  // expect an empty name: nothing follows the final backslash, or everything after it is the
  // extension.
  const Case cases[] = {
      {u"C:\\a\\门.窗.dwg", false, u"门.窗"},  // up to the last dot
      {u"C:\\a\\门.窗.dwg", true, u"门.窗.dwg"},
      {u"C:\\a.b\\noext", false, u"noext"},  // dot before the backslash does not count
      {u"plain.dwg", false, u"plain.dwg"},   // no backslash: whole
      {u"C:\\a\\", false, u""},
      {u"C:\\a\\.hidden", false, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(NameFromPath(c.path, c.keep), c.name);
}

TEST(DwgExtension, OnlyTheLastFourCharactersCount) {
  EXPECT_TRUE(HasDwgExtension(u"a.dwg"));
  EXPECT_TRUE(HasDwgExtension(u"a.DWG"));
  EXPECT_TRUE(HasDwgExtension(u"a.DwG"));
  // A bare ".dwg" must pass. "dwg" has no dot and "a_dwg" has an underscore where the dot should
  // be, so both must fail.
  EXPECT_TRUE(HasDwgExtension(u".dwg"));
  EXPECT_FALSE(HasDwgExtension(u"a.dwgx"));
  EXPECT_FALSE(HasDwgExtension(u"a.dxf"));
  EXPECT_FALSE(HasDwgExtension(u"dwg"));
  EXPECT_FALSE(HasDwgExtension(u"a_dwg"));
}

TEST(ChineseCollation, PinyinOrder) {
  std::vector<std::u16string> names = {u"成都", u"北京", u"安徽", u"上海", u"广州", u"阿"};
  std::sort(names.begin(), names.end(), CompareNamesChinese);
  EXPECT_EQ(names,
            (std::vector<std::u16string>{u"阿", u"安徽", u"北京", u"成都", u"广州", u"上海"}));
  EXPECT_TRUE(CompareNamesChinese(u"门", u"窗口") == false);  // men after chuang
  // Equal names must not sort before each other, as std::sort's strict weak ordering requires.
  EXPECT_FALSE(CompareNamesChinese(u"同", u"同"));
  // Characters outside code page 936 and lone surrogates still compare.
  EXPECT_FALSE(CompareNamesChinese(u"\U0001F600", u"\U0001F600"));
  // A lone high surrogate only has to compare without failing; the result is not checked.
  std::u16string lone(1, static_cast<char16_t>(0xD800));
  CompareNamesChinese(lone, u"a");
}

TEST(ChineseCollation, SortKeysKeepTheComparisonsOrder) {
  const std::vector<std::u16string> names = {
      u"成都",  u"北京",       u"安徽", u"上海", u"广州", u"阿",  u"Zeta", u"alpha", u"门窗10",
      u"门窗2", u"\U0001F600", u"",     u"同",   u"同",   u"a.b", u"A",    u"门.窗", u"C:\\库\\门"};
  // Every ordered pair is tried, each name against itself too, so that sorting by precomputed keys
  // gives the same order as sorting with the comparator. This holds for empty, emoji, duplicate,
  // mixed-case and digit-bearing names as well.
  for (const std::u16string& a : names) {
    for (const std::u16string& b : names) {
      EXPECT_EQ(ChineseSortKey(a) < ChineseSortKey(b), CompareNamesChinese(a, b))
          << base::Utf16ToUtf8(a) << " " << base::Utf16ToUtf8(b);
    }
  }
  std::vector<std::u16string> sorted = names;
  SortChinese(sorted);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), CompareNamesChinese));
}

TEST(ProfileFile, ReadWriteRules) {
  CTempFolder temp;
  std::u16string ini = temp.Path() + u"\\version.ini";
  // Reading from a file that does not exist yet returns the default.
  EXPECT_EQ(ReadProfileFileString(ini, u"OldGallery", u"UserAdd", u"0", 8), u"0");
  EXPECT_TRUE(WriteProfileFileString(ini, u"version", u"建筑图库", u"12"));
  EXPECT_TRUE(WriteProfileFileString(ini, u"OldGallery", u"UserAdd", u"1"));
  EXPECT_TRUE(WriteProfileFileString(ini, u"version", u"家具", u"3"));
  EXPECT_TRUE(WriteProfileFileString(ini, u"VERSION", u"建筑图库", u"13"));  // replaces
  EXPECT_EQ(ReadProfileFileString(ini, u"oldgallery", u"useradd", u"0", 8), u"1");
  EXPECT_EQ(ReadProfileFileString(ini, u"version", u"建筑图库", u"0", 25), u"13");
  EXPECT_EQ(ReadProfileFileString(ini, u"version", u"家具", u"0", 25), u"3");
  EXPECT_EQ(ReadProfileFileString(ini, u"version", u"missing", u"0", 25), u"0");
  // A new file is written in the ANSI code page, as the system's own profile functions do.
  EXPECT_EQ(ReadFile(ini), base::Utf16ToAnsi(u"[version]\r\n建筑图库=13\r\n家具=3\r\n"
                                             u"[OldGallery]\r\nUserAdd=1\r\n"));
  // The buffer keeps one character for the terminator.
  WriteFile(ini, "[s]\n k = 123456789 \n");
  // The line ends in a bare \n and has spaces around the key and value, which must be trimmed.
  // With a size of 8, "123456789" comes back as its first seven characters, and a size of 0 leaves
  // nothing.
  EXPECT_EQ(ReadProfileFileString(ini, u"s", u"k", u"0", 8), u"1234567");
  EXPECT_EQ(ReadProfileFileString(ini, u"s", u"k", u"0", 0), u"");
}

// The bytes of a UTF-16 file with its byte-order mark.
std::string Utf16File(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    // Little-endian, low byte first: '[' (0x005B) becomes the bytes 5B 00.
    bytes.push_back(char(unit & 0xFF));
    bytes.push_back(char(unit >> 8));
  }
  return bytes;
}

TEST(ProfileFile, KeepsTheFilesEncodingAndNeverLosesAName) {
  CTempFolder temp;
  std::u16string ini = temp.Path() + u"\\version.ini";
  struct Case {
    const char* name;
    std::string before;   // the file as found
    const char16_t* key;  // written with value "2"
    std::string after;    // the file afterwards
  };
  const Case cases[] = {
      {"UTF-8 stays UTF-8", "[v]\r\n图库=1\r\n", u"图库", "[v]\r\n图库=2\r\n"},
      {"with its mark", "\xEF\xBB\xBF[v]\r\n图库=1\r\n", u"图库", "\xEF\xBB\xBF[v]\r\n图库=2\r\n"},
      {"ANSI stays ANSI", base::Utf16ToAnsi(u"[v]\r\n图库=1\r\n"), u"图库",
       base::Utf16ToAnsi(u"[v]\r\n图库=2\r\n")},
      {"UTF-16 stays UTF-16", Utf16File(u"[v]"), u"k", Utf16File(u"[v]\r\nk=2\r\n")},
      // A name the ANSI code page lacks turns the file into UTF-16 instead of "?".
      {"emoji", "", u"\U0001F600", Utf16File(u"[v]\r\n\U0001F600=2\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own file content. For "emoji" that content is empty, so the writer
    // chooses the encoding itself.
    WriteFile(ini, c.before);
    EXPECT_TRUE(WriteProfileFileString(ini, u"v", c.key, u"2"));
    EXPECT_EQ(ReadFile(ini), c.after);
    // Reading the value back shows that the reader decodes each encoding the writer produced.
    EXPECT_EQ(ReadProfileFileString(ini, u"v", c.key, u"0", 8), u"2");
  }
}

TEST(ProfileFile, AFailedWriteLeavesTheOldFile) {
  CTempFolder temp;
  std::u16string ini = temp.Path() + u"\\version.ini";
  WriteFile(ini, "[OldGallery]\r\nUserAdd=0\r\n");
  base::SetWriteBudgetForTesting(4);  // the disk fills after four bytes
  EXPECT_FALSE(WriteProfileFileString(ini, u"OldGallery", u"UserAdd", u"1"));
  // Setting -1 lifts the limit before the checks, so later tests in the same process write
  // normally.
  base::SetWriteBudgetForTesting(-1);
  EXPECT_EQ(ReadFile(ini), "[OldGallery]\r\nUserAdd=0\r\n");
}

TEST(ListFolder, FoldersOrDwgFilesOnly) {
  CTempFolder temp;
  std::u16string folder = temp.Path() + u"\\门窗";
  WriteFile(folder + u"\\a.dwg");
  WriteFile(folder + u"\\B.DWG");
  WriteFile(folder + u"\\c.dwgx");
  WriteFile(folder + u"\\d.txt");
  MakeFolder(folder + u"\\sub.dwg");  // a folder, whatever its name
  MakeFolder(folder + u"\\子.目录");
  // Results are full paths in no guaranteed order, so both lists are sorted before they are
  // compared.
  std::vector<std::u16string> files = ListFolder(folder, false);
  std::vector<std::u16string> folders = ListFolder(folder, true);
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  // Plain code-unit order puts "B.DWG" first, because 'B' (0x42) is less than 'a' (0x61).
  EXPECT_EQ(files, (std::vector<std::u16string>{folder + u"\\B.DWG", folder + u"\\a.dwg"}));
  EXPECT_EQ(folders, (std::vector<std::u16string>{folder + u"\\sub.dwg", folder + u"\\子.目录"}));
  EXPECT_TRUE(ListFolder(folder + u"\\missing", true).empty());
  EXPECT_TRUE(ListFolder(folder + u"\\a.dwg", false).empty());  // a file is no folder
}

TEST(CompareNewerFirst, ByCreationTimeAndFalseWhenUnreadable) {
  CTempFolder temp;
  std::u16string older = temp.Path() + u"\\older.dwg";
  std::u16string newer = temp.Path() + u"\\newer.dwg";
  WriteFile(older);
  testing::NextCreationTick();
  WriteFile(newer);
  EXPECT_TRUE(CompareNewerFirst(newer, older));
  EXPECT_FALSE(CompareNewerFirst(older, newer));
  // A file that cannot be read gives false, whichever side it is on.
  EXPECT_FALSE(CompareNewerFirst(newer, temp.Path() + u"\\gone.dwg"));
  EXPECT_FALSE(CompareNewerFirst(temp.Path() + u"\\gone.dwg", older));
}

}  // namespace
}  // namespace gallery
