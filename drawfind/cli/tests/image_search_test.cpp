// drawfind-cli search over a fresh NTFS image lists exactly what find lists over the mounted
// image, less the file names the database skips (those starting with ! $ % #); a database saved
// with --db, loaded after the image changed and caught up from its journal lists what a fresh
// scan lists.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drawfind/cli/cli_options.h"
#include "drawfind/cli/search_command.h"

namespace drawfind {
namespace {

int Shell(const std::string& command) {
  return std::system(command.c_str());
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ImageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || Shell("command -v mkntfs >/dev/null && command -v ntfs-3g >/dev/null")) {
      GTEST_SKIP() << "needs root, mkntfs and ntfs-3g";
    }
    char pattern[] = "/tmp/drawfind-image-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_image = m_dir + "/d.img";
    m_mount = m_dir + "/mnt";
    ASSERT_EQ(Shell("mkdir " + m_mount), 0);
    MakeImage(64);
  }
  // A fresh NTFS image of `megabytes`, mounted.
  void MakeImage(int megabytes) {
    if (m_mounted) Unmount();
    ASSERT_EQ(Shell("rm -f " + m_image + " && truncate -s " + std::to_string(megabytes) + "M " +
                    m_image + " && mkntfs -F -f -q " + m_image + " >/dev/null 2>&1 && ntfs-3g " +
                    m_image + " " + m_mount),
              0);
    m_mounted = true;
  }
  void TearDown() override {
    if (m_mounted) Unmount();
    if (!m_dir.empty()) Shell("rm -rf " + m_dir);
  }
  void Unmount() {
    Shell("umount " + m_mount);
    m_mounted = false;
  }
  void Mount() {
    ASSERT_EQ(Shell("ntfs-3g " + m_image + " " + m_mount), 0);
    m_mounted = true;
  }
  // Runs drawfind-cli with `args`: the output lines, and the error lines in *errors.
  std::vector<std::string> Run(const std::vector<std::string>& args,
                               std::vector<std::string>* errors = nullptr) {
    CliOptions options;
    std::string error;
    EXPECT_TRUE(ParseCliOptions(args, &options, &error)) << error;
    std::string outPath = m_dir + "/out.txt", errPath = m_dir + "/err.txt";
    std::FILE* out = std::fopen(outPath.c_str(), "w");
    std::FILE* err = std::fopen(errPath.c_str(), "w");
    int code = RunSearchCommand(options, out, err);
    std::fclose(out);
    std::fclose(err);
    std::vector<std::string> errorLines = Lines(errPath);
    std::string errorText;
    for (const std::string& line : errorLines) errorText += line + "\n";
    EXPECT_EQ(code, 0) << errorText;
    if (errors) *errors = errorLines;
    return Lines(outPath);
  }
  // drawfind-cli search with `arguments` after "--volume D=image".
  std::vector<std::string> Search(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {"search", "--volume", "D=" + m_image};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return Run(args);
  }
  // Records what find lists on the mounted image, unmounts, and checks that searching "?*"
  // lists the same paths (less the skipped names; plus the root and $Extend).
  void ExpectSearchListsFind() {
    ASSERT_EQ(Shell("cd " + m_mount +
                    " && find . -mindepth 1 \\( -type d -printf 'D %P\\n' \\) -o "
                    "\\( -type f -printf 'F %P\\n' \\) > " +
                    m_dir + "/find.txt"),
              0);
    Unmount();
    std::vector<std::string> expected;
    for (const std::string& line : Lines(m_dir + "/find.txt")) {
      std::string path = line.substr(2);
      std::string name = path.substr(path.rfind('/') + 1);
      if (line[0] == 'F' && std::string("!$%#").find(name[0]) != std::string::npos) continue;
      std::replace(path.begin(), path.end(), '/', '\\');
      // File extensions print folded to lower case, as the extension table keeps them.
      size_t dot = path.rfind('.'), slash = path.rfind('\\');
      slash = slash == std::string::npos ? 0 : slash + 1;
      if (line[0] == 'F' && dot != std::string::npos && dot > slash &&
          path.find(' ', dot) == std::string::npos) {
        for (size_t i = dot; i < path.size(); ++i) {
          path[i] = static_cast<char>(std::tolower(path[i]));
        }
      }
      expected.push_back("D:\\" + path);
    }
    // The volume root, and the metadata folder $Extend, which NTFS enumerates like any folder
    // but ntfs-3g hides.
    expected.push_back("D:");
    expected.push_back("D:\\$Extend");
    std::vector<std::string> got = Search({"?*"});
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), std::to_string(got.size() - 1) + " results");
    got.pop_back();
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
  }

  std::string m_dir, m_image, m_mount;
  bool m_mounted = false;
};

TEST_F(ImageFixture, SearchListsWhatFindLists) {
  const std::string m = m_mount;
  ASSERT_EQ(Shell("cd " + m +
                  " && mkdir -p Work/Plans 图纸/子目录 '$RECYCLE.BIN' a/b/c/d/e/f/g/h "
                  "'dotted.dir' && touch Work/Plans/plan.DWG Work/Plans/plan.dxf '图纸/平面图.dwg' "
                  "'图纸/子目录/剖面 1.dwg' .profile '!tmp' '$Secure2' '#x' '%y' 'a b.x y' "
                  "a/b/c/d/e/f/g/h/deep.txt 'dotted.dir/x.tar.gz' ends. && "
                  "for i in $(seq 1 300); do touch Work/file$i.dat; done && "
                  "touch gone.txt && mkdir gonedir && rm gone.txt && rmdir gonedir"),
            0);
  ExpectSearchListsFind();

  // A directory filter without subfolders and an extension list.
  std::vector<std::string> got =
      Search({"--ext", "dwg", "--dir", "D:\\Work\\Plans", "--no-subfolders", "--details", "plan"});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].substr(0, got[0].find('\t')), "D:\\Work\\Plans\\plan.dwg");
  EXPECT_NE(got[0].find("\t0\t"), std::string::npos) << got[0];
  EXPECT_EQ(got[1], "1 results");
}

// A small volume filled with large files, every other one then freed, so that the master file
// table grows into the holes in many fragments; every entry of every fragment is found, and
// details come from the right record.
TEST_F(ImageFixture, FragmentedMasterFileTable) {
  MakeImage(16);
  ASSERT_EQ(Shell("cd " + m_mount +
                  " && mkdir fill many && for i in $(seq 0 43); do "
                  "head -c 262144 /dev/zero > fill/$i 2>/dev/null; done; "
                  "for i in $(seq 0 2 43); do rm fill/$i; done && "
                  "for i in $(seq 1 2500); do : > many/file_$i.txt; done && "
                  "head -c 4321 /dev/zero > many/last.dat"),
            0);
  ExpectSearchListsFind();
  // The $MFT data attribute has many runs.
  ASSERT_EQ(Shell("test $(ntfsinfo -f -v -i 0 " + m_image +
                  " 2>/dev/null | sed -n '/Dumping attribute \\$DATA/,/Dumping attribute "
                  "\\$BITMAP/p' | grep -cE '^[[:space:]]+0x[0-9a-f]+[[:space:]]+0x[0-9a-f]+"
                  "[[:space:]]+0x') -gt 5"),
            0)
      << "the scenario no longer fragments the table";
  std::vector<std::string> got = Search({"--details", "last"});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].substr(0, got[0].find('\t')), "D:\\many\\last.dat");
  EXPECT_NE(got[0].find("\t4321\t"), std::string::npos) << got[0];
}

// A file with hundreds of hard links has an attribute list (here non-resident, its names spread
// over extension records); the scan lists it once and its size is read through the list.
TEST_F(ImageFixture, AttributeListOfManyHardLinks) {
  ASSERT_EQ(Shell("cd " + m_mount +
                  " && : > linked.dat && for i in $(seq 1 200); do "
                  "ln linked.dat link_with_a_rather_long_name_to_fill_the_record_$i.bin; done && "
                  "head -c 12345 /dev/zero > linked.dat && : > plain.dat"),
            0);
  Unmount();
  ASSERT_EQ(Shell("ntfsinfo -F /linked.dat " + m_image +
                  " 2>/dev/null | grep -q 'Dumping attribute \\$ATTRIBUTE_LIST'"),
            0)
      << "no attribute list";
  std::vector<std::string> got = Search({"--details", "--ext", "dat bin", "?*"});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got.back(), "2 results");
  size_t linked = got[0].find("plain") == std::string::npos ? 0 : 1;
  EXPECT_NE(got[linked].find("link"), std::string::npos) << got[linked];
  EXPECT_NE(got[linked].find("\t12345\t"), std::string::npos) << got[linked];
  EXPECT_NE(got[1 - linked].find("\t0\t"), std::string::npos) << got[1 - linked];
}

bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Scan and save, change the image with ntfs-3g, then search and poll with the saved database:
// loaded and caught up, they list exactly what a fresh scan of the changed image lists; saved
// again and loaded, still the same; damaged stored files are scanned over.
TEST_F(ImageFixture, SavedDatabaseLoadsAndCatchesUpWithTheImage) {
  ASSERT_EQ(Shell("cd " + m_mount +
                  " && mkdir -p Work/Plans Work/Old/Deeper 图纸 && touch Work/Plans/a.dwg "
                  "Work/Plans/b.dwg Work/Old/Deeper/deep.dwg Work/notes.txt '图纸/平面图.dwg'"),
            0);
  Unmount();
  const std::string db = m_dir + "/db";
  ASSERT_EQ(Shell("mkdir " + db), 0);
  const std::vector<std::string> volume = {"--volume", "D=" + m_image, "--db", db};
  auto with = [&](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  std::vector<std::string> errors;
  EXPECT_TRUE(Run(with({"save"}, volume), &errors).empty());
  EXPECT_TRUE(Mentions(errors, "database scanned")) << errors.size();

  Mount();
  ASSERT_EQ(Shell("cd " + m_mount +
                  " && touch Work/Plans/new.dwg && mkdir Work/NewDir && touch Work/NewDir/in.dwg"
                  " && rm Work/Plans/b.dwg && mv Work/Plans/a.dwg Work/Plans/c.dwg"
                  " && mv Work/notes.txt Work/Old/notes.txt && mv Work/Old Work/Renamed"
                  " && mv '图纸/平面图.dwg' Work/ && touch Work/temp.dwg"),
            0);
  Unmount();
  // Opened while it exists, the image's journal takes in the temporary file before it goes.
  EXPECT_EQ(Search({"temp"}), (std::vector<std::string>{"D:\\Work\\temp.dwg", "1 results"}));
  Mount();
  ASSERT_EQ(Shell("rm " + m_mount + "/Work/temp.dwg"), 0);
  Unmount();

  const std::vector<std::string> fresh = Sorted(Search({"?*"}));
  for (const std::string& expected :
       {"D:\\Work\\Renamed\\Deeper\\deep.dwg", "D:\\Work\\Renamed\\notes.txt",
        "D:\\Work\\Plans\\c.dwg", "D:\\Work\\NewDir\\in.dwg", "D:\\Work\\平面图.dwg"}) {
    EXPECT_TRUE(Mentions(fresh, expected)) << expected;
  }
  for (const char* command : {"search", "poll"}) {
    EXPECT_EQ(Sorted(Run(with({command}, with(volume, {"?*"})), &errors)), fresh) << command;
    EXPECT_TRUE(Mentions(errors, "database loaded")) << command;
  }

  // The caught-up database saved and loaded again.
  EXPECT_TRUE(Run(with({"save"}, volume), &errors).empty());
  EXPECT_TRUE(Mentions(errors, "database loaded"));
  EXPECT_EQ(Sorted(Run(with({"search"}, with(volume, {"?*"})), &errors)), fresh);
  EXPECT_TRUE(Mentions(errors, "database loaded"));

  // Staging copies that no complete save marked are not promoted: the live database loads.
  ASSERT_EQ(Shell("echo damaged > " + db + "/ntfsqs_s.db && echo damaged > " + db + "/ext_s.db"),
            0);
  EXPECT_EQ(Sorted(Run(with({"search"}, with(volume, {"?*"})), &errors)), fresh);
  EXPECT_TRUE(Mentions(errors, "database loaded"));
  // Nor does a damaged live database: it is rejected and scanned over.
  ASSERT_EQ(Shell("echo damaged > " + db + "/ntfsqs.db"), 0);
  EXPECT_EQ(Sorted(Run(with({"search"}, with(volume, {"?*"})), &errors)), fresh);
  EXPECT_TRUE(Mentions(errors, "database scanned"));
}

}  // namespace
}  // namespace drawfind
