/*
 * Table-driven checks of the host's script helpers: parsing a line into a command name and
 * arguments, splitting key=value text, parsing whole numbers, building the updater's '&'-joined
 * command line, and building the ",run .../." launch markup. Each table row holds an input and its
 * expected outcome. The input is streamed into every failure message, so a failing row names
 * itself.
 */
#include "tools/host/host_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

TEST(HostScript, ParsesCommandsWithQuotedArguments) {
  struct Case {
    const char* line;
    bool command;
    std::string name;
    std::vector<std::string> arguments;
  };
  // Blank, whitespace-only and comment lines yield false. A trailing \r is dropped. Double quotes
  // group text with spaces and are removed, an unclosed quote runs to the end of the line, and a
  // '#' inside a word is kept.
  const Case cases[] = {
      {"", false, "", {}},
      {"   \t\r", false, "", {}},
      {"# comment", false, "", {}},
      {"  # indented comment", false, "", {}},
      {"query", true, "query", {}},
      {"copydata 412 \\我的收藏\\收藏夹1\r", true, "copydata", {"412", "\\我的收藏\\收藏夹1"}},
      {"start class=\"\\建筑 图库\\门窗\" oper=QZ",
       true,
       "start",
       {"class=\\建筑 图库\\门窗", "oper=QZ"}},
      {"start-raw \"\"", true, "start-raw", {""}},
      {"echo \"open quote runs on", true, "echo", {"open quote runs on"}},
      {"echo a#b", true, "echo", {"a#b"}},
  };
  for (const Case& c : cases) {
    ScriptCommand command;
    EXPECT_EQ(ParseScriptLine(c.line, command), c.command) << c.line;
    EXPECT_EQ(command.name, c.name) << c.line;
    EXPECT_EQ(command.arguments, c.arguments) << c.line;
  }
}

TEST(HostScript, SplitsAtTheFirstEquals) {
  std::string key, value;
  // Only the first '=' splits, so the value may itself contain '='; text without any '=' is
  // refused.
  ASSERT_TRUE(SplitKeyValue("search=a=b", key, value));
  EXPECT_EQ(key, "search");
  EXPECT_EQ(value, "a=b");
  EXPECT_FALSE(SplitKeyValue("plain", key, value));
}

TEST(HostScript, NumbersAreWholeOrRefused) {
  struct Case {
    const char* text;
    bool number;
    long long value;
  };
  // Signed decimal and 0x hex are accepted. Empty text, trailing units, a leading space, words and
  // values beyond the long long range (such as twenty nines) are refused.
  const Case cases[] = {{"15000", true, 15000}, {"-1", true, -1},
                        {"0x1F", true, 31},     {"", false, 0},
                        {"12ms", false, 0},     {" 5", false, 0},
                        {"none", false, 0},     {"99999999999999999999", false, 0}};
  for (const Case& c : cases) {
    long long value = 0;
    EXPECT_EQ(ParseNumber(c.text, &value), c.number) << c.text;
    if (c.number) EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(HostScript, UpdateLaunchBuildsTheHostsCommandLine) {
  UpdateLaunch launch;
  std::string bad;
  // Updater and Description are kept out of the command line. Extra's value is appended right
  // after the word "signal", giving "&signal NOAUTOAUPDATE" here.
  ASSERT_TRUE(BuildUpdateLaunch(
      {"CurPath=C:\\Draftix", "EXEName=Draftix.exe", "UpdateEXEName=DraftixNew.exe",
       "UpdateEXEDownUrl=http://h/a.exe", "UpdateInfo=修复$$", "ScreenRate=1.5", "Htdfr=0",
       "type=DraftixDraw", "cmdline=-open a=b.dwg", "CurVer=2021@3.5", "UpdateInfoTitle=新版本",
       "Fileposition=C:\\work", "LatestNewVer=2.0", "Extra= NOAUTOAUPDATE",
       "Description=/tmp/d.xml", "Updater=C:\\bin\\Update.exe"},
      &launch, &bad));
  EXPECT_EQ(launch.commandLine,
            u"CurPath=C:\\Draftix&EXEName=Draftix.exe&UpdateEXEName=DraftixNew.exe"
            u"&UpdateEXEDownUrl=http://h/a.exe&UpdateInfo=修复$$&ScreenRate=1.5&Htdfr=0"
            u"&type=DraftixDraw&cmdline=-open a=b.dwg&CurVer=2021@3.5&UpdateInfoTitle=新版本"
            u"&Fileposition=C:\\work&LatestNewVer=2.0&signal NOAUTOAUPDATE");
  EXPECT_EQ(launch.updater, u"C:\\bin\\Update.exe");
  EXPECT_EQ(launch.description, u"/tmp/d.xml");
  // The target joins Fileposition, a backslash and the fixed name UDX_DRAW.xml.
  EXPECT_EQ(launch.descriptionTarget, u"C:\\work\\UDX_DRAW.xml");

  // Missing values are empty; no description means no target.
  ASSERT_TRUE(BuildUpdateLaunch({"type=DraftixView"}, &launch, &bad));
  // Every known key still appears, empty, in this fixed order, and "signal" ends the line.
  EXPECT_EQ(launch.commandLine,
            u"CurPath=&EXEName=&UpdateEXEName=&UpdateEXEDownUrl=&UpdateInfo=&ScreenRate=&Htdfr="
            u"&type=DraftixView&cmdline=&CurVer=&UpdateInfoTitle=&Fileposition=&LatestNewVer="
            u"&signal");
  EXPECT_TRUE(launch.descriptionTarget.empty());

  // Keys are matched with their case, and an entry without '=' is refused; either way the
  // offending entry comes back through bad.
  for (const char* wrong : {"curpath=C:\\x", "NoEquals"}) {
    EXPECT_FALSE(BuildUpdateLaunch({"type=DraftixDraw", wrong}, &launch, &bad)) << wrong;
    EXPECT_EQ(bad, wrong);
  }
}

TEST(HostScript, LaunchMarkupUsesCommaAndFullStop) {
  EXPECT_EQ(BuildLaunchMarkup({{u"flag", u"VOZAZEV20190707"}, {u"hwnd", u"1234"}}),
            u",run flag=\"VOZAZEV20190707\" hwnd=\"1234\"/.");
  // With no attributes the markup is only its head and tail.
  EXPECT_EQ(BuildLaunchMarkup({}), u",run/.");
}

}  // namespace
}  // namespace host
