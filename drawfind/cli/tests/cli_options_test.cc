/*
 * Checks that ParseCliOptions accepts or refuses a table of search and bench command lines,
 * setting an error message exactly when it refuses. It then checks the fields parsed from the
 * fullest search line.
 */
#include "drawfind/cli/cli_options.h"

#include <gtest/gtest.h>

namespace drawfind {
namespace {

TEST(CliOptions, ParsesAndRefuses) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  } cases[] = {
      {{"search", "--volume", "D=/tmp/d.img", "plan"}, true},
      {{"search", "--volume", "d=/tmp/d.img", "--volume", "E=e.img", "--ext", "dwg dxf", "--case",
        "--no-folders", "--dir", "D:\\Work\\", "--no-subfolders", "--details", "图纸"},
       true},
      {{"search", "--volume", "D=a", "--volume", "D=b", "x"}, false},
      {{"search", "--volume", "1=a", "x"}, false},
      {{"search", "--volume"}, false},
      {{"search", "plan"}, false},
      {{"search", "--volume", "D=a", "--no-folders", "--no-files", "x"}, false},
      {{"search", "--volume", "D=a", "--no-subfolders", "x"}, false},
      {{"search", "--volume", "D=a", "--dir", "Work", "x"}, false},
      {{"search", "--volume", "D=a", "x", "y"}, false},
      {{"search", "--volume", "D=a", "--bogus"}, false},
      {{"search", "--volume", "D=a"}, true},
      {{"bench", "--synthetic", "1000", "--seed", "9"}, true},
      {{"bench", "--synthetic", "0"}, false},
      {{"bench", "--synthetic", "12x"}, false},
      {{"bench"}, false},
      {{"find"}, false},
      {{}, false},
  };
  // Each case starts from fresh options and error, so a message left by one case cannot spoil the
  // next case's empty check.
  for (const Case& c : cases) {
    CliOptions options;
    std::string error;
    EXPECT_EQ(ParseCliOptions(c.args, &options, &error), c.ok) << error;
    EXPECT_EQ(error.empty(), c.ok);
  }
  CliOptions options;
  std::string error;
  // cases[1] is the fullest line. It shows the lower-case volume letter coming back upper case and
  // the trailing separator of --dir being dropped.
  ASSERT_TRUE(ParseCliOptions(cases[1].args, &options, &error));
  EXPECT_EQ(options.volumes.size(), 2u);
  EXPECT_EQ(options.volumes[0].letter, u'D');
  EXPECT_EQ(options.volumes[0].imagePath, "/tmp/d.img");
  EXPECT_EQ(options.directory, u"D:\\Work");
  EXPECT_FALSE(options.subfolders);
  // --no-folders clears folders while files stays set, which is why both flags together are
  // refused in the table.
  EXPECT_TRUE(options.matchCase && options.details && !options.folders && options.files);
  EXPECT_EQ(options.name, u"图纸");
  EXPECT_EQ(options.extensions, u"dwg dxf");
}

}  // namespace
}  // namespace drawfind
