/*
 * Checks the path rules with tables of inputs and expected answers. Each failing case prints its
 * input, converted to UTF-8, next to the expectation. The cases cover names close to device names,
 * trailing dots and blanks, mixed separators, letter case and climbing above the root.
 */
#include "shared/base/path_check.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/base/text.h"

namespace {

// Converts text to UTF-8 so that failure messages can print it.
std::string Show(std::u16string_view text) { return base::Utf16ToUtf8(text); }

TEST(SafeName, RefusesWhatWindowsWouldMisreadOrForbid) {
  struct Case {
    std::u16string name;
    bool safe;
  };
  // "con1", "console.dwg" and "COM10" are safe because only the exact stem before the first dot
  // counts as a device name. "con .txt" is not safe, because its stem "con " loses its trailing
  // blank and becomes "con".
  const Case cases[] = {
      {u"图库", true}, {u"a.dwg", true}, {u"a b", true}, {u".profile", true},
      {u"收藏夹1", true}, {u"con1", true}, {u"console.dwg", true}, {u"COM10", true},
      {u"", false}, {u".", false}, {u"..", false}, {u"a.", false}, {u"a ", false},
      {u"a/b", false}, {u"a\\b", false}, {u"C:x", false}, {u"a:b", false},
      {u"a*b", false}, {u"a?b", false}, {u"a<b", false}, {u"a>b", false}, {u"a|b", false},
      {u"a\"b", false}, {u"a\tb", false}, {std::u16string(u"a\0b", 3), false},
      {u"CON", false}, {u"con", false}, {u"con.txt", false}, {u"NUL.tar.gz", false},
      {u"Aux", false}, {u"prn ", false}, {u"COM1", false}, {u"lpt9.dwg", false},
      {u"COM\u00B9", false}, {u"con .txt", false}, {u"COM0", false}, {u"lpt0.txt", false},
      {u"CONIN$", false}, {u"conout$.log", false},
      {std::u16string(255, u'x'), true}, {std::u16string(256, u'x'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(base::IsSafeName(c.name), c.safe) << Show(c.name);
}

TEST(InsideRoot, HoldsAfterDotsAndSeparatorsAreResolved) {
  struct Case {
    std::u16string root;
    std::u16string path;
    bool inside;
  };
  // "...\\x" and ".. \\x" fail because trimming trailing dots and blanks leaves an empty name.
  // "Library" fails because names are compared whole rather than as prefixes. "/tmp/lib" works
  // because '/' becomes '\' and gives a rooted start.
  const Case cases[] = {
      {u"C:\\Lib", u"C:\\Lib", true},
      {u"C:\\Lib", u"C:\\Lib\\a\\b.dwg", true},
      {u"C:\\Lib\\", u"c:/Lib/a", true},
      {u"C:\\Lib", u"C:\\Lib\\a\\..\\b", true},
      {u"C:\\Lib", u"C:\\Lib\\.\\a", true},
      {u"C:\\Lib", u"C:\\Lib\\..\\Other", false},
      {u"C:\\Lib", u"C:\\Lib\\a\\..\\..\\x", false},
      {u"C:\\Lib", u"C:\\Library\\x", false},
      {u"C:\\Lib", u"D:\\Lib\\x", false},
      {u"C:\\Lib", u"C:x", false},
      {u"C:\\Lib", u"\\\\server\\x", false},
      {u"C:\\Lib", u"/x", false},
      {u"C:\\Lib", u"a\\b", false},
      {u"C:\\Lib", u"C:\\Lib\\.. \\x", false},
      {u"C:\\Lib", u"C:\\Lib\\...\\x", false},
      {u"\\\\server\\share", u"\\\\SERVER\\share\\x", true},
      {u"\\\\server\\share", u"\\\\server\\other\\x", false},
      {u"/tmp/lib", u"/tmp/lib/a", true},
      {u"/tmp/lib", u"/tmp/lib/../x", false},
      {u"", u"x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::IsInsideRoot(c.root, c.path), c.inside) << Show(c.root) << " | "
                                                            << Show(c.path);
  }
}

TEST(InsideRoot, JoinsOnlySafeRelativePaths) {
  struct Case {
    std::u16string relative;
    std::u16string joined;  // empty: refused
  };
  // "a/./b" is refused because "." is not a safe name, "a /b" for its trailing blank and "C:x" for
  // its ':'. The root's trailing backslash is dropped before each name is joined.
  const Case cases[] = {
      {u"a.dwg", u"C:\\Lib\\a.dwg"},
      {u"图库/门窗/a.dwg", u"C:\\Lib\\图库\\门窗\\a.dwg"},
      {u"A//b.dwg", u"C:\\Lib\\A\\b.dwg"},
      {u"A/", u"C:\\Lib\\A"},
      {u"a\\b", u"C:\\Lib\\a\\b"},
      {u"", u""}, {u"/x", u""}, {u"\\x", u""}, {u"C:x", u""}, {u"C:\\x", u""},
      {u"..", u""}, {u"a/../b", u""}, {u"a/./b", u""}, {u"con/a", u""}, {u"a /b", u""},
      {u"\\\\server\\x", u""},
  };
  for (const Case& c : cases) {
    // A refused join must leave this text as it was.
    std::u16string out = u"untouched";
    bool joined = base::JoinInsideRoot(u"C:\\Lib\\", c.relative, &out);
    EXPECT_EQ(joined, !c.joined.empty()) << Show(c.relative);
    EXPECT_EQ(out, joined ? c.joined : u"untouched") << Show(c.relative);
  }
}

}  // namespace
