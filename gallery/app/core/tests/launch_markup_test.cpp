#include <gtest/gtest.h>

#include <string>

#include "gallery/app/core/launch_markup.h"

namespace gallery {
namespace {

TEST(LaunchMarkup, RestoresAngleBrackets) {
  EXPECT_EQ(RestoreMarkup(u",run a=\"1\"/."), u"<run a=\"1\"/>");
}

TEST(LaunchMarkup, HostWindowConversion) {
  struct Case {
    const char16_t* text;
    int64_t value;
  };
  const Case cases[] = {
      {u"1234", 1234},
      {u"  42", 42},
      {u"+7", 7},
      {u"-5", -5},
      {u"12abc", 12},
      {u"abc", 0},
      {u"", 0},
      {u"2147483647", 2147483647},
      {u"4294967295", 2147483647},        // clamped, as the runtime does
      {u"-2147483648", -2147483647 - 1},  // widened with its sign
      {u"-99999999999999999999", -2147483647 - 1},
      {u"０１", 0},  // full-width digits are no digits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseHostWindow(c.text), c.value)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

struct LaunchCase {
  const char16_t* commandLine;
  int64_t hostWindow;
  const char16_t* categoryPath;
  const char16_t* search;
  const char16_t* oper;
};

TEST(LaunchMarkup, CommandLines) {
  const LaunchCase cases[] = {
      // Class path without search, no oper.
      {u",run flag=\"VOZAZEV20190707\" hwnd=\"1234\" class=\"\\建筑\\门窗\"/.", 1234,
       u"\\建筑\\门窗", u"", u""},
      // Any attribute order, with oper.
      {u",run oper=\"QZ\" class=\"\\a\\b\" hwnd=\"99\" flag=\"VOZAZEV20190707\" /.", 99, u"\\a\\b",
       u"", u"QZ"},
      // Search wins: class and oper are not taken.
      {u",run flag=\"VOZAZEV20190707\" hwnd=\"77\" search=\"门\" class=\"\\a\\b\" oper=\"QZ\"/.",
       77, u"", u"门", u""},
      // An empty search counts as none.
      {u",run flag=\"VOZAZEV20190707\" hwnd=\"5\" search=\"\" class=\"\\a\\b\"/.", 5, u"\\a\\b",
       u"", u""},
      // Flag in lower case, missing flag, longer flag: no host.
      {u",run flag=\"vozazev20190707\" hwnd=\"1\" class=\"\\a\\b\"/.", 0, u"", u"", u""},
      {u",run hwnd=\"1\" class=\"\\a\\b\"/.", 0, u"", u"", u""},
      {u",run flag=\"VOZAZEV201907070\" hwnd=\"1\"/.", 0, u"", u"", u""},
      // Non-numeric hwnd: no host, the rest is taken.
      {u",run flag=\"VOZAZEV20190707\" hwnd=\"abc\" class=\"\\a\\b\"/.", 0, u"\\a\\b", u"", u""},
      // A full stop in a quoted class path reaches the dialog as ">".
      {u",run flag=\"VOZAZEV20190707\" hwnd=\"1\" class=\"\\a\\b.c\"/.", 1, u"\\a\\b>c", u"", u""},
      // Unquoted, it ends the tag early: the markup is ill-formed, no host.
      {u",run flag=\"VOZAZEV20190707\" hwnd=\"1\" class=\\a\\b.c/.", 0, u"", u"", u""},
      // Other element, plain text, empty, two elements.
      {u",start flag=\"VOZAZEV20190707\" hwnd=\"1\"/.", 0, u"", u"", u""},
      {u"hello world", 0, u"", u"", u""},
      {u"", 0, u"", u"", u""},
      {u",run flag=\"VOZAZEV20190707\" hwnd=\"1\"/.,run/.", 0, u"", u"", u""},
      {u",run flag=\"VOZAZEV20190707\" hwnd=\"1\"", 0, u"", u"", u""},
  };
  for (const LaunchCase& c : cases) {
    LaunchParameters parameters = ParseLaunchCommandLine(c.commandLine);
    std::u16string line = c.commandLine;
    SCOPED_TRACE(std::string(line.begin(), line.end()));
    EXPECT_EQ(parameters.hostWindow, c.hostWindow);
    EXPECT_EQ(parameters.categoryPath, c.categoryPath);
    EXPECT_EQ(parameters.search, c.search);
    EXPECT_EQ(parameters.oper, c.oper);
  }
}

TEST(LaunchMarkup, HugeCommandLineIsHandled) {
  std::u16string huge = u",run flag=\"VOZAZEV20190707\" hwnd=\"8\" search=\"";
  huge.append(40000, u'门');
  huge += u"\"/.";
  LaunchParameters parameters = ParseLaunchCommandLine(huge);
  EXPECT_EQ(parameters.hostWindow, 8);
  EXPECT_EQ(parameters.search.size(), 40000u);
  std::u16string garbage(100000, u',');
  EXPECT_EQ(ParseLaunchCommandLine(garbage).hostWindow, 0);
}

}  // namespace
}  // namespace gallery
