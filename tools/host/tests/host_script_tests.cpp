/*
 * Checks three of the host script helpers. It splits script lines into a command and arguments,
 * covering comments, blank lines, quoting and a trailing carriage return. It splits key=value text
 * at its first '=', and it builds the ",run" launch markup from name and value pairs. Each row's
 * input is streamed into failure messages, so a failing case names itself.
 */
#include <gtest/gtest.h>

#include "host_script.h"

namespace host {
namespace {

TEST(HostScript, ParsesCommandsWithQuotedArguments) {
  struct Case {
    const char* line;
    bool command;
    std::string name;
    std::vector<std::string> arguments;
  };
  // Quotes are removed but keep spaced text together; an unclosed quote runs to the end of the
  // line.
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
  ASSERT_TRUE(SplitKeyValue("search=a=b", key, value));
  EXPECT_EQ(key, "search");
  EXPECT_EQ(value, "a=b");
  EXPECT_FALSE(SplitKeyValue("plain", key, value));
}

TEST(HostScript, LaunchMarkupUsesCommaAndFullStop) {
  // Each attribute follows the comma-led head as name="value", and "/." closes the markup.
  EXPECT_EQ(BuildLaunchMarkup({{u"flag", u"VOZAZEV20190707"}, {u"hwnd", u"1234"}}),
            u",run flag=\"VOZAZEV20190707\" hwnd=\"1234\"/.");
  EXPECT_EQ(BuildLaunchMarkup({}), u",run/.");
}

}  // namespace
}  // namespace host
