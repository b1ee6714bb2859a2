/*
 * Tests the file helpers against real folders on disk. Each test gets a fresh folder under the
 * system temp folder, named after the test, and the fixture removes it again afterwards. Writes
 * and copies are cut short on purpose with SetWriteBudgetForTesting, so a full disk can be checked
 * without filling one. The tests then check that the old content survives and that no temporary or
 * half-written file is left in the folder.
 */
#include "shared/base/file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>

#include "shared/base/text.h"

namespace {

namespace stdfs = std::filesystem;

// Reports success only when the link can be found afterwards, so a system that makes no links
// leads the caller to skip rather than fail.
bool MakeFolderLink(const stdfs::path& target, const stdfs::path& link) {
#ifdef _WIN32
  // Some systems (Wine among them) report success and make nothing: look for the link.
  return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) &&
         ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  std::error_code error;
  stdfs::create_directory_symlink(target, link, error);
  return !error;
#endif
}

// Gives each test its own folder, m_folder, which the helpers below read, list and build paths
// from.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Using the test's name keeps tests apart when they run side by side or after one another.
    m_folder = stdfs::temp_directory_path() / (std::string("base-file-") + test->name());
    // Clears anything an earlier run left behind, so entry counts start at zero.
    stdfs::remove_all(m_folder);
    stdfs::create_directories(m_folder);
  }
  void TearDown() override {
    // Sets the budget back to -1, the value the tests use to lift it, even when a test fails
    // before doing so itself.
    base::SetWriteBudgetForTesting(-1);
    stdfs::remove_all(m_folder);
  }
  std::u16string PathOf(std::u16string_view name) const {
    // Joins with a backslash, the separator the file helpers are given throughout these tests.
    return m_folder.u16string() + u"\\" + std::u16string(name);
  }
  std::string Read(std::u16string_view name) const {
    std::string bytes;
    EXPECT_TRUE(base::ReadWholeFile(PathOf(name), &bytes));
    return bytes;
  }
  // Counts entries directly in m_folder, which shows whether a temporary file was left beside the
  // target.
  size_t EntryCount() const {
    std::vector<base::FolderEntry> entries;
    EXPECT_TRUE(base::ListFolder(m_folder.u16string(), &entries));
    return entries.size();
  }

  stdfs::path m_folder;
};

// A write cut off at any point must fail with the disk-full error, keep the old file byte for byte
// and leave nothing else behind.
TEST_F(FileTest, AtomicWriteThatStopsHalfWayKeepsTheOldFile) {
  ASSERT_TRUE(base::WriteFileAtomically(PathOf(u"收藏.xml"), "old content"));
  const std::string large(100000, 'n');
  // Every budget is below the 100000 bytes written, so each attempt stops somewhere between the
  // first byte and the last.
  for (int64_t budget : {0, 10, 65536, 99999}) {
    base::SetWriteBudgetForTesting(budget);
    EXPECT_FALSE(base::WriteFileAtomically(PathOf(u"收藏.xml"), large)) << budget;
    EXPECT_EQ(base::LastFileError().number, 112u);  // disk full
    base::SetWriteBudgetForTesting(-1);
    EXPECT_EQ(Read(u"收藏.xml"), "old content") << budget;
    EXPECT_EQ(EntryCount(), 1u) << "no temporary file is left behind";
  }
  ASSERT_TRUE(base::WriteFileAtomically(PathOf(u"收藏.xml"), large));
  EXPECT_EQ(Read(u"收藏.xml"), large);
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(FileTest, AtomicWriteTakesAnyNameTheSystemTakes) {
#ifdef _WIN32
  // The longest name that keeps the whole path within the classic 260-unit limit.
  const size_t length = std::min<size_t>(255, 259 - m_folder.u16string().size() - 1);
#else
  const size_t length = 255;  // the longest name the host takes, in bytes
#endif
  // On Windows, with a 40-unit folder the name is min(255, 259 - 40 - 1) = 218 units, so the path
  // is 40 + 1 + 218 = 259 units.
  const std::u16string longest(length, u'n');
  ASSERT_TRUE(base::WriteFileAtomically(PathOf(longest), "content"));
  EXPECT_EQ(Read(longest), "content");
  EXPECT_EQ(EntryCount(), 1u);
}

// The target keeps its old content while the new content is written, and it is replaced only by
// Commit.
TEST_F(FileTest, AtomicFileReplacesOnlyOnCommit) {
  ASSERT_TRUE(base::WriteFileAtomically(PathOf(u"a.db"), "old"));
  {
    base::CAtomicFile file;
    ASSERT_TRUE(file.Begin(PathOf(u"a.db")));
    ASSERT_TRUE(file.Write("new", 3));
    EXPECT_EQ(Read(u"a.db"), "old");
  }  // dropped without Commit
  EXPECT_EQ(Read(u"a.db"), "old");
  EXPECT_EQ(EntryCount(), 1u);
  base::CAtomicFile file;
  ASSERT_TRUE(file.Begin(PathOf(u"a.db")));
  ASSERT_TRUE(file.Write("new", 3));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(Read(u"a.db"), "new");
  // The write fails because the folder "missing" does not exist.
  EXPECT_FALSE(base::WriteFileAtomically(PathOf(u"missing\\a.db"), "x"));
}

// A copy refuses an existing target, and a copy that stops partway removes what it had written.
TEST_F(FileTest, CopyNeverOverwritesAndLeavesNoHalfCopy) {
  ASSERT_TRUE(base::WriteFileAtomically(PathOf(u"src.dwg"), std::string(200000, 's')));
  ASSERT_TRUE(base::WriteFileAtomically(PathOf(u"kept.dwg"), "kept"));
  EXPECT_FALSE(base::CopyFileNoOverwrite(PathOf(u"src.dwg"), PathOf(u"kept.dwg")));
  EXPECT_EQ(Read(u"kept.dwg"), "kept");
  // 70000 bytes is less than the 200000-byte source, so the copy runs out of budget partway.
  base::SetWriteBudgetForTesting(70000);
  EXPECT_FALSE(base::CopyFileNoOverwrite(PathOf(u"src.dwg"), PathOf(u"half.dwg")));
  base::SetWriteBudgetForTesting(-1);
  EXPECT_FALSE(base::PathExists(PathOf(u"half.dwg")));
  ASSERT_TRUE(base::CopyFileNoOverwrite(PathOf(u"src.dwg"), PathOf(u"副本.dwg")));
  EXPECT_EQ(Read(u"副本.dwg"), std::string(200000, 's'));
}

TEST_F(FileTest, FoldersAreMadeListedRenamedAndRemoved) {
  const std::u16string deep = PathOf(u"图库\\门窗\\深");
  ASSERT_TRUE(base::CreateFolders(deep));
  // A second call on folders that already exist still succeeds.
  ASSERT_TRUE(base::CreateFolders(deep));  // already there
  ASSERT_TRUE(base::WriteFileAtomically(deep + u"\\a.dwg", "a"));
  std::vector<base::FolderEntry> entries;
  // Only the direct children of the listed folder are returned, so the file two levels down does
  // not show up.
  ASSERT_TRUE(base::ListFolder(PathOf(u"图库\\门窗"), &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, u"深");
  EXPECT_TRUE(entries[0].isFolder);
  EXPECT_TRUE(base::FolderExists(deep));
  EXPECT_FALSE(base::FileExists(deep));
  EXPECT_TRUE(base::FileExists(deep + u"\\a.dwg"));

  ASSERT_TRUE(base::CreateFolders(PathOf(u"其他")));
  // A rename does not replace a target that already exists.
  EXPECT_FALSE(base::RenamePath(PathOf(u"图库"), PathOf(u"其他")));  // target exists
  ASSERT_TRUE(base::RenamePath(PathOf(u"图库"), PathOf(u"新图库")));
  EXPECT_TRUE(base::FileExists(PathOf(u"新图库\\门窗\\深\\a.dwg")));

  ASSERT_TRUE(base::RemoveFolderTree(PathOf(u"新图库")));
  EXPECT_FALSE(base::PathExists(PathOf(u"新图库")));
  EXPECT_FALSE(base::ListFolder(PathOf(u"新图库"), &entries));
  // Listing a removed folder fails and sets the last error to 2 or 3.
  EXPECT_EQ(base::LastFileError().number == 2 || base::LastFileError().number == 3, true);
}

// The link points from inside the tree to a folder outside it. Removing the tree must delete the
// link itself and leave the outside file unchanged.
TEST_F(FileTest, TreeRemovalNeverFollowsLinks) {
  ASSERT_TRUE(base::CreateFolders(PathOf(u"outside")));
  ASSERT_TRUE(base::WriteFileAtomically(PathOf(u"outside\\keep.dwg"), "keep"));
  ASSERT_TRUE(base::CreateFolders(PathOf(u"tree\\sub")));
  if (!MakeFolderLink(m_folder / "outside", m_folder / "tree" / "sub" / "link")) {
    GTEST_SKIP() << "this system makes no folder links";
  }
  EXPECT_TRUE(base::IsLink(PathOf(u"tree\\sub\\link")));
  std::vector<base::FolderEntry> entries;
  ASSERT_TRUE(base::ListFolder(PathOf(u"tree\\sub"), &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].isLink);
  // The tree holds only the link, so the outside file can be lost only if the removal follows the
  // link.
  ASSERT_TRUE(base::RemoveFolderTree(PathOf(u"tree")));
  EXPECT_FALSE(base::PathExists(PathOf(u"tree")));
  EXPECT_EQ(Read(u"outside\\keep.dwg"), "keep");
}

TEST_F(FileTest, TimesSizesAndErrors) {
  ASSERT_TRUE(base::WriteFileAtomically(PathOf(u"t.dwg"), "12345"));
  constexpr int64_t kNewYear2020 = 132223104000000000;  // 2020-01-01 00:00 UTC
  // The creation time is set 10000000 units before the modification time, and only the
  // modification time is compared exactly.
  ASSERT_TRUE(base::SetFileTimes(PathOf(u"t.dwg"), {kNewYear2020 - 10000000, kNewYear2020}));
  base::FileTimes times;
  ASSERT_TRUE(base::GetFileTimes(PathOf(u"t.dwg"), &times));
  EXPECT_EQ(times.modified, kNewYear2020);
  EXPECT_GT(times.created, 0);  // only Windows keeps a creation time apart (Wine does not)
  uint64_t size = 0;
  ASSERT_TRUE(base::FileSizeOf(PathOf(u"t.dwg"), &size));
  EXPECT_EQ(size, 5u);

  base::CFile file;
  ASSERT_TRUE(file.OpenForReading(PathOf(u"t.dwg")));
  char bytes[3] = {};
  // Reads 3 bytes starting at offset 2 of the 5-byte file, which gives "345".
  EXPECT_TRUE(file.ReadAt(2, bytes, 3));
  EXPECT_EQ(std::string(bytes, 3), "345");
  // Offsets 3 to 5 reach past the last byte at offset 4, so the whole read fails.
  EXPECT_FALSE(file.ReadAt(3, bytes, 3));  // past the end

#ifdef _WIN32
  base::CFile held;
  // While this handle is open, a writer is refused with the sharing-violation error.
  ASSERT_TRUE(held.OpenForReadingDenyWrite(PathOf(u"t.dwg")));
  base::CFile writer;
  EXPECT_FALSE(writer.CreateForWriting(PathOf(u"t.dwg")));
  EXPECT_EQ(base::LastFileError().number, 32u);  // sharing violation
  held.Close();
#endif

  std::string content;
  // With 4 as the third argument, less than the file's 5 bytes, the read fails.
  EXPECT_FALSE(base::ReadWholeFile(PathOf(u"t.dwg"), &content, 4));
  EXPECT_FALSE(base::ReadWholeFile(PathOf(u"missing.dwg"), &content));
  EXPECT_EQ(base::LastFileError().number, 2u);
  EXPECT_FALSE(base::LastFileError().message.empty());
  EXPECT_FALSE(base::FileExists(u""));
  EXPECT_FALSE(base::CreateFolders(u""));
}

}  // namespace
