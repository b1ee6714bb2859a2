// drawfind-cli search over a fresh NTFS image lists exactly what find lists over the mounted
// image, less the file names the database skips (those starting with ! $ % #).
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

// Returns std::system's status, and the fixture treats anything nonzero as failure.
int Shell(const std::string& command) {
  return std::system(command.c_str());
}

// Returns the file's lines without their newlines. A missing file gives no lines.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ImageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The image is made and mounted with real tools, so the test is skipped unless it runs as root
    // with mkntfs and ntfs-3g installed.
    if (geteuid() != 0 || Shell("command -v mkntfs >/dev/null && command -v ntfs-3g >/dev/null")) {
      GTEST_SKIP() << "needs root, mkntfs and ntfs-3g";
    }
    // mkdtemp fills in the XXXXXX in place, so pattern then names the created folder.
    char pattern[] = "/tmp/drawfind-image-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    image_ = dir_ + "/d.img";
    mount_ = dir_ + "/mnt";
    // Creates a 64 MB file, formats it as NTFS, and mounts it with ntfs-3g so the shell can fill
    // it.
    ASSERT_EQ(Shell("truncate -s 64M " + image_ + " && mkntfs -F -f -q " + image_ +
                    " >/dev/null 2>&1 && mkdir " + mount_ + " && ntfs-3g " + image_ + " " + mount_),
              0);
    mounted_ = true;
  }
  void TearDown() override {
    // Unmounts first, so that rm -rf does not reach into the mounted file system.
    if (mounted_) Unmount();
    if (!dir_.empty()) Shell("rm -rf " + dir_);
  }
  void Unmount() {
    Shell("umount " + mount_);
    mounted_ = false;
  }
  std::string dir_, image_, mount_;
  bool mounted_ = false;
};

TEST_F(ImageFixture, SearchListsWhatFindLists) {
  const std::string m = mount_;
  // The tree covers nested and Chinese names, files the database skips, a dotted folder, a name
  // with spaces, 300 files in one folder, and a file and folder created and then deleted, which
  // must not be listed.
  ASSERT_EQ(Shell("cd " + m +
                  " && mkdir -p Work/Plans 图纸/子目录 '$RECYCLE.BIN' a/b/c/d/e/f/g/h "
                  "'dotted.dir' && touch Work/Plans/plan.DWG Work/Plans/plan.dxf '图纸/平面图.dwg' "
                  "'图纸/子目录/剖面 1.dwg' .profile '!tmp' '$Secure2' '#x' '%y' 'a b.x y' "
                  "a/b/c/d/e/f/g/h/deep.txt 'dotted.dir/x.tar.gz' ends. && "
                  "for i in $(seq 1 300); do touch Work/file$i.dat; done && "
                  "touch gone.txt && mkdir gonedir && rm gone.txt && rmdir gonedir"),
            0);
  // What find sees, as Drawfind would print it.
  ASSERT_EQ(Shell("cd " + m +
                  " && find . -mindepth 1 \\( -type d -printf 'D %P\\n' \\) -o "
                  "\\( -type f -printf 'F %P\\n' \\) > " +
                  dir_ + "/find.txt"),
            0);
  // The image is unmounted before drawfind-cli opens it directly.
  Unmount();
  std::vector<std::string> expected;
  for (const std::string& line : Lines(dir_ + "/find.txt")) {
    // Drops the "D " or "F " type tag. The name is whatever follows the last slash.
    std::string path = line.substr(2);
    std::string name = path.substr(path.rfind('/') + 1);
    // Only files are skipped by their first character, so a folder such as $RECYCLE.BIN stays
    // expected.
    if (line[0] == 'F' && std::string("!$%#").find(name[0]) != std::string::npos) continue;
    std::replace(path.begin(), path.end(), '/', '\\');
    // File extensions print folded to lower case, as the extension table keeps them.
    size_t dot = path.rfind('.'), slash = path.rfind('\\');
    // An extension is lowered only when the last dot comes after the last separator with no space
    // following it. So "a b.x y" stays as it is, while plan.DWG becomes plan.dwg.
    slash = slash == std::string::npos ? 0 : slash + 1;
    if (line[0] == 'F' && dot != std::string::npos && dot > slash &&
        path.find(' ', dot) == std::string::npos) {
      for (size_t i = dot; i < path.size(); ++i) path[i] = static_cast<char>(std::tolower(path[i]));
    }
    expected.push_back("D:\\" + path);
  }
  // The volume root, and the metadata folder $Extend, which NTFS enumerates like any folder
  // but ntfs-3g hides.
  expected.push_back("D:");
  expected.push_back("D:\\$Extend");

  CliOptions options;
  std::string error;
  ASSERT_TRUE(ParseCliOptions({"search", "--volume", "D=" + image_, "?*"}, &options, &error));
  std::string outPath = dir_ + "/out.txt";
  std::FILE* out = std::fopen(outPath.c_str(), "w");
  ASSERT_EQ(RunSearchCommand(options, out, stderr), 0);
  std::fclose(out);
  std::vector<std::string> got = Lines(outPath);
  ASSERT_FALSE(got.empty());
  // The last line is the count, and it must equal the number of path lines before it.
  EXPECT_EQ(got.back(), std::to_string(got.size() - 1) + " results");
  got.pop_back();
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);

  // A directory filter without subfolders and an extension list.
  ASSERT_TRUE(ParseCliOptions({"search", "--volume", "D=" + image_, "--ext", "dwg", "--dir",
                               "D:\\Work\\Plans", "--no-subfolders", "--details", "plan"},
                              &options, &error));
  out = std::fopen(outPath.c_str(), "w");
  ASSERT_EQ(RunSearchCommand(options, out, stderr), 0);
  std::fclose(out);
  got = Lines(outPath);
  // Only plan.dwg matches, because plan.dxf fails --ext dwg. The second line is the count.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].substr(0, got[0].find('\t')), "D:\\Work\\Plans\\plan.dwg");
  // \t0\t is the size column of the empty plan.dwg.
  EXPECT_NE(got[0].find("\t0\t"), std::string::npos) << got[0];
  EXPECT_EQ(got[1], "1 results");
}

}  // namespace
}  // namespace drawfind
