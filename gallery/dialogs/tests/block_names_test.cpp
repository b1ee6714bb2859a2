/*
 * Tests the block and folder naming rules with tables of inputs and expected results, and each
 * failing expectation prints its input as UTF-8. The folder-name test also records every path
 * handed to the `exists` callback. That record shows which outcomes consult the file system and
 * the exact paths built.
 */
#include "gallery/dialogs/block_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dx {
namespace {

// Each UTF-16 unit is encoded on its own into one to three bytes. For example, U+3001 gives 0xE3:
// 0x3001 >> 12 is 3. It then gives 0x80, because (0x3001 >> 6) & 0x3F is 0, and finally 0x81.
std::string Utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TEST(BlockNames, SpecialCharacters) {
  struct Case {
    std::u16string_view name;
    bool invalid;
  };
  // The empty name passes this check because emptiness is handled by DecideFolderName; the table
  // pairs each forbidden character with near-misses such as a single ellipsis, a single dash and
  // the full-width colon.
  const Case cases[] = {
      {u"门窗", false},
      {u"Door 2", false},
      {u"", false},
      {u"a?b", true},
      {u"门\u3001窗", true},  // ideographic comma
      {u"a\\b", true},
      {u"a/b", true},
      {u"a*b", true},
      {u"a\"b", true},
      {u"a<b", true},
      {u"a>b", true},
      {u"a|b", true},
      {u"50%", true},
      {u"c:", true},
      {u"a\uFF1Bb", true},  // full-width semicolon
      {u"a;b", true},
      {u"A&B", true},
      {u"door.dwg", true},     // a full stop is refused as well
      {u"门。", true},         // ideographic full stop
      {u"等等\u2026", false},  // a single ellipsis is fine
      {u"等等\u2026\u2026", true},
      {u"甲\u2014乙", false},  // a single dash is fine
      {u"甲\u2014\u2014乙", true},
      {u"\u2026x\u2026", false},
      {u"a\uFF1Ab", false},  // full-width colon is not in the list
      {u"a,b_c-d(e)", false},
  };
  for (const Case& c : cases) {
    // The streamed UTF-8 text names the failing case, since a u16 string view would not print
    // readably.
    EXPECT_EQ(ContainsSpecialCharacters(c.name), c.invalid) << Utf8(c.name);
  }
}

TEST(BlockNames, TrimBlanks) {
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"  收藏夹1  ", u"收藏夹1"},
      {u"\t a b \r\n", u"a b"},
      {u"\u3000名\u3000", u"名"},
      {u"   ", u""},
      {u"", u""},
      {u"x", u"x"},
  };
  // The cases cover ASCII blanks, the ideographic space, a blank-only input that trims to empty,
  // and an input with nothing to trim.
  for (const auto& [in, out] : cases) EXPECT_EQ(TrimBlanks(in), out) << Utf8(in);
}

TEST(BlockNames, CollectedBlockFileName) {
  // "DOOR.DWG" shows the suffix is matched after lowering, and "x.dwgx" shows that only an exact
  // ".dwg" ending counts; the empty name still gains the extension.
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"Door", u"door.dwg"},     {u"DOOR.DWG", u"door.dwg"}, {u"门Door", u"门door.dwg"},
      {u"x.dwgx", u"x.dwgx.dwg"}, {u"dwg", u"dwg.dwg"},       {u"", u".dwg"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CollectedBlockFileName(in), out) << Utf8(in);
}

}  // namespace
}  // namespace dx

namespace dx {
namespace {

TEST(BlockNames, FolderNameDecision) {
  const std::u16string old = u"门窗";
  std::vector<std::u16string> asked;
  // The fake existence check records each path it is asked about, so the final expectation can
  // show which decisions reached the file system.
  auto exists = [&](const std::u16string& path) {
    asked.push_back(path);
    return path == u"C:\\fav\\家具" || path == u"C:\\fav\\door.dwg";
  };
  struct Case {
    const char* what;
    std::u16string_view typed;
    std::u16string_view extension;
    const std::u16string* oldName;
    FolderNameOutcome outcome;
    std::u16string_view name;
  };
  // The order of these cases matters, because the final check of `asked` lists the paths in the
  // sequence the cases run.
  const Case cases[] = {
      {"new name, blanks trimmed", u"  新文件夹 ", u"", nullptr, FolderNameOutcome::kAccept,
       u"新文件夹"},
      {"only blanks", u"   ", u"", nullptr, FolderNameOutcome::kNothing, u""},
      {"existing folder", u"家具", u"", nullptr, FolderNameOutcome::kNameExists, u"家具"},
      {"full stop", u"a.b", u"", nullptr, FolderNameOutcome::kSpecialCharacters, u"a.b"},
      {"rename to itself", u" 门窗 ", u"", &old, FolderNameOutcome::kCancel, u"门窗"},
      {"rename to existing", u"家具", u"", &old, FolderNameOutcome::kNameExists, u"家具"},
      {"block file exists with extension", u"door", u".dwg", &old, FolderNameOutcome::kNameExists,
       u"door"},
      {"block file free", u"window", u".dwg", &old, FolderNameOutcome::kAccept, u"window"},
      {"doubled ellipsis", u"a\u2026\u2026", u"", nullptr, FolderNameOutcome::kSpecialCharacters,
       u"a\u2026\u2026"},
  };
  // Every request uses the parent C:\fav. Only five cases get past trimming, the old-name match
  // and the character check, so exactly five paths are recorded: new name, existing folder, rename
  // to existing, and the two block files with ".dwg".
  for (const Case& c : cases) {
    const FolderNameDecision decision =
        DecideFolderName({c.typed, u"C:\\fav", c.extension, c.oldName}, exists);
    EXPECT_EQ(decision.outcome, c.outcome) << c.what;
    EXPECT_EQ(decision.name, c.name) << c.what;
  }
  // Names refused before the file system is asked never reach it.
  EXPECT_EQ(asked,
            (std::vector<std::u16string>{u"C:\\fav\\新文件夹", u"C:\\fav\\家具", u"C:\\fav\\家具",
                                         u"C:\\fav\\door.dwg", u"C:\\fav\\window.dwg"}));
}

}  // namespace
}  // namespace dx
