/*
 * Checks ParseCliOptions on search, poll, save and bench lines that must parse or be refused, with
 * an error message set exactly on refusal. The table fixes the --db rules: poll and save need it,
 * an empty or missing value is refused, and save takes neither a name nor --details. It also fixes
 * --capacity excluding --synthetic for bench. After the table come the fields of the fullest
 * search and the normalization of --db folders.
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
      {{"search", "--db", "/tmp/db", "x"}, true},
      {{"search", "--volume", "D=a", "--db", "", "x"}, false},
      {{"search", "--volume", "D=a", "--db"}, false},
      {{"poll", "--db", "db", "--volume", "D=a", "--ext", "dwg", "--details", "x"}, true},
      {{"poll", "--volume", "D=a", "x"}, false},
      {{"save", "--volume", "D=a", "--db", "C:\\db\\"}, true},
      {{"save", "--volume", "D=a"}, false},
      {{"save", "--volume", "D=a", "--db", "db", "x"}, false},
      {{"save", "--db", "db", "--details"}, false},
      {{"bench", "--synthetic", "1000", "--seed", "9"}, true},
      {{"bench", "--synthetic", "0"}, false},
      {{"bench", "--synthetic", "12x"}, false},
      {{"bench"}, false},
      {{"bench", "--capacity", "--seed", "3"}, true},
      {{"bench", "--capacity", "--synthetic", "10"}, false},
      {{"find"}, false},
      {{}, false},
  };
  // Each case gets fresh options and error, so nothing carries over into the next case's checks.
  for (const Case& c : cases) {
    CliOptions options;
    std::string error;
    EXPECT_EQ(ParseCliOptions(c.args, &options, &error), c.ok) << error;
    EXPECT_EQ(error.empty(), c.ok);
  }
  CliOptions options;
  std::string error;
  // cases[1] has no --db, so its database folder stays empty.
  ASSERT_TRUE(ParseCliOptions(cases[1].args, &options, &error));
  EXPECT_EQ(options.volumes.size(), 2u);
  EXPECT_EQ(options.volumes[0].letter, u'D');
  EXPECT_EQ(options.volumes[0].imagePath, "/tmp/d.img");
  EXPECT_EQ(options.directory, u"D:\\Work");
  EXPECT_FALSE(options.subfolders);
  EXPECT_TRUE(options.matchCase && options.details && !options.folders && options.files);
  EXPECT_EQ(options.name, u"图纸");
  EXPECT_EQ(options.extensions, u"dwg dxf");
  EXPECT_TRUE(options.databaseFolder.empty());

  // The database folder always ends with its separator; one given stays single.
  for (const char* folder : {"/tmp/db", "/tmp/db/"}) {
    // The same options object still held two volumes from cases[1], so the empty list here shows
    // that parsing resets earlier fields. A save needs no --volume.
    ASSERT_TRUE(ParseCliOptions({"save", "--db", folder}, &options, &error)) << error;
    EXPECT_EQ(options.command, CliOptions::Command::kSave);
    EXPECT_EQ(options.databaseFolder, "/tmp/db/");
    EXPECT_TRUE(options.volumes.empty());
  }
  // Unlike save, poll takes a search name after its options.
  ASSERT_TRUE(ParseCliOptions({"poll", "--db", "C:\\db\\", "x"}, &options, &error)) << error;
  EXPECT_EQ(options.command, CliOptions::Command::kPoll);
  EXPECT_EQ(options.databaseFolder, "C:\\db\\");
}

}  // namespace
}  // namespace drawfind
