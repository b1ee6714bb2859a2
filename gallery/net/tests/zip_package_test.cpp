/*
 * Tests MakeZip, ExtractZip and SetFileTimeFromDos. Archives made here are read back through
 * minizip, using the project's file read functions, to check each entry's header facts, and are
 * checked against the distribution's unzip. Archives from the zip tool and Python's zipfile, some
 * crafted with unsafe or damaged entries, go the other way through ExtractZip. ExtractZip reports
 * on standard output in unzip's style, so Extract captures that text along with the result.
 */
#include "gallery/net/zip_package.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <ctime>
#include <map>

#include "gallery/net/tests/net_test_support.h"
#include "gallery/net/zip_streams.h"

namespace gallery {
namespace {

using nettest::CProgressRecorder;
using nettest::CScratchFolder;
using nettest::ReadText;
using nettest::RunShell;
using nettest::RunPython;
using nettest::WriteText;

// Bit 0 of flag marks encryption, dosDate holds the packed date and time, and method the
// compression method.
struct EntryFacts {
  uLong flag = 0;
  uLong dosDate = 0;
  uLong externalAttributes = 0;
  uLong extraSize = 0;
  int method = 0;
};

// Entry names with their header facts, read through minizip as stored.
std::map<std::string, EntryFacts> ListEntries(const std::u16string& zipPath) {
  std::map<std::string, EntryFacts> entries;
  zlib_filefunc64_def io;
  FillFileReadFunctions(&io);
  // minizip hands this pointer unchanged to the open function set by FillFileReadFunctions, so the
  // path goes in as a pointer to the UTF-16 string.
  unzFile zip = unzOpen2_64(&zipPath, &io);
  // An archive that does not open gives an empty map, which the count checks then catch.
  if (zip == nullptr) return entries;
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    // Names longer than 1023 bytes are cut to fit with their terminating zero.
    char name[1024] = {};
    unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    // A repeated name keeps the facts of its last entry.
    entries[name] = {info.flag, info.dosDate, info.external_fa, info.size_file_extra,
                     int(info.compression_method)};
  }
  unzClose(zip);
  return entries;
}

std::string Extract(const std::u16string& zip, const std::u16string& target,
                    CProgressReceiver* progress = nullptr, bool* result = nullptr) {
  ::testing::internal::CaptureStdout();
  // ExtractZip's messages are captured from the line above until GetCapturedStdout.
  bool extracted = ExtractZip(zip, target, progress);
  std::string output = ::testing::internal::GetCapturedStdout();
  if (result) *result = extracted;
  return output;
}

int64_t ModifiedTime(const std::string& path) {
  base::FileTimes times;
  // -1 when the times cannot be read, which no expected time equals.
  return base::GetFileTimes(base::Utf8ToUtf16(path), &times) ? times.modified : -1;
}

// The file time of a local date and time, as the extraction must set it.
int64_t LocalFileTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime decide whether daylight saving applies to that date.
  local.tm_isdst = -1;
  // mktime gives seconds since 1970. Adding the 11644473600 seconds from 1601 to 1970 and scaling
  // to 100-nanosecond units gives the Windows file time.
  return (int64_t(std::mktime(&local)) + 11644473600) * 10000000;
}

// With no password, the tree gives a folder entry "A/" and names files inside folders with a
// doubled slash. Every entry has no encryption, the fixed date, zero external attributes, no extra
// field and deflate.
TEST(MakeZipTest, FolderTreeGivesDoubleSlashNamesWithZeroDatesAndNoExtras) {
  CScratchFolder folder;
  WriteText(folder.Path("src/A/b.dwg"), "block b");
  WriteText(folder.Path("src/d.dwg"), "block d");
  ASSERT_TRUE(MakeZip(folder.Wide("src"), folder.Wide("out.zip"), std::nullopt));

  auto entries = ListEntries(folder.Wide("out.zip"));
  ASSERT_EQ(entries.size(), 3u);
  for (const char* name : {"A/", "A//b.dwg", "d.dwg"}) {
    ASSERT_TRUE(entries.count(name)) << name;
    const EntryFacts& facts = entries[name];
    EXPECT_EQ(facts.flag & 1, 0u) << name;
    EXPECT_EQ(facts.dosDate, 0x00200000u) << name;  // day 0 of January 1980, time 0
    EXPECT_EQ(facts.externalAttributes, 0u) << name;
    EXPECT_EQ(facts.extraSize, 0u) << name;
    EXPECT_EQ(facts.method, Z_DEFLATED) << name;
  }
  // Readable by the distribution's unzip, which takes "//" as one separator.
  EXPECT_EQ(RunShell("unzip -p " + folder.Path("out.zip") + " 'A//b.dwg'"), "block b");
}

// An empty password, unlike no password, encrypts every file entry; folder entries are left out of
// the check. A letter every 7 bytes keeps the 300000-byte file from being one repeated byte.
TEST(MakeZipTest, EmptyPasswordEncryptsEveryEntryReadableByUnzip) {
  CScratchFolder folder;
  std::string big(300000, 'x');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = char('a' + i % 26);
  WriteText(folder.Path("src/fav/big.dwg"), big);
  WriteText(folder.Path("src/small.dwg"), "small");
  ASSERT_TRUE(MakeZip(folder.Wide("src"), folder.Wide("share.zip"), std::u16string()));

  for (const auto& [name, facts] : ListEntries(folder.Wide("share.zip"))) {
    if (name.back() != '/') {
      EXPECT_EQ(facts.flag & 1, 1u) << name;
    }
  }
  // -q keeps unzip quiet, so empty output means success; otherwise RunShell returns text starting
  // with "<failed".
  ASSERT_EQ(RunShell("cd " + folder.Path() + " && unzip -q -P '' share.zip -d out"), "");
  EXPECT_EQ(ReadText(folder.Path("out/small.dwg")), "small");
  EXPECT_TRUE(ReadText(folder.Path("out/fav/big.dwg")) == big);
  // The same archive without the password does not open.
  EXPECT_NE(RunShell("unzip -P wrong -p " + folder.Path("share.zip") + " small.dwg 2>/dev/null"),
            "small");
}

TEST(MakeZipTest, SingleFileIsStoredUnderItsOwnName) {
  CScratchFolder folder;
  WriteText(folder.Path("deep/er/one.dwg"), "one");
  // The source path mixes the scratch folder's slashes with backslashes.
  std::u16string source = folder.Wide("deep") + u"\\er\\one.dwg";
  ASSERT_TRUE(MakeZip(source, folder.Wide("one.zip"), std::nullopt));
  auto entries = ListEntries(folder.Wide("one.zip"));
  // Only the file's own name is stored, with none of its folders.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries.count("one.dwg"));
}

TEST(MakeZipTest, ArchiveThatCannotBeWrittenLeavesTheOldOne) {
  CScratchFolder folder;
  WriteText(folder.Path("src/a.dwg"), "a");
  WriteText(folder.Path("old.zip"), "previous archive");
  // A budget of 10 makes writing the new archive fail. It is reset right after the call, before
  // any check can stop the test.
  base::SetWriteBudgetForTesting(10);
  bool made = MakeZip(folder.Wide("src"), folder.Wide("old.zip"), std::nullopt);
  base::SetWriteBudgetForTesting(-1);
  EXPECT_FALSE(made);
  // The failed write leaves the earlier archive's bytes in place.
  EXPECT_EQ(ReadText(folder.Path("old.zip")), "previous archive");
}

TEST(ExtractZipTest, ArchivesOfTheZipToolAndOfPythonExtractWithTheirTimes) {
  CScratchFolder folder;
  // The zip tool: entries with folder parts but no folder entries (-D), a known time.
  WriteText(folder.Path("tool/Lib/door/a.dwg"), "door a");
  WriteText(folder.Path("tool/Lib/b.dwg"), std::string(100000, 'b'));
  // DOS times keep seconds in steps of two, so the times set here use even seconds to come back
  // exactly.
  ASSERT_EQ(RunShell("cd " + folder.Path("tool") + " && touch -d '2021-03-04 05:06:08' Lib/b.dwg && "
                "zip -q -r -D ../tool.zip Lib"), "");
  // Python's zipfile: UTF-8 names (flag bit 11), stored and deflated entries.
  ASSERT_EQ(RunPython("import zipfile\n"
                      "z = zipfile.ZipFile('" + folder.Path("py.zip") + "', 'w')\n"
                      "z.writestr(zipfile.ZipInfo('图库/窗/c.dwg', (2019, 12, 31, 23, 59, 58)), 'win c')\n"
                      "z.writestr(zipfile.ZipInfo('图库/'), '')\n"
                      "i = zipfile.ZipInfo('图库/d.dwg', (2000, 1, 1, 0, 0, 0))\n"
                      "i.compress_type = zipfile.ZIP_DEFLATED\n"
                      "z.writestr(i, 'd' * 5000)\n"
                      "z.close()\n"), "");

  bool extracted = false;
  // Both archives go into the same folder; only the first result is checked.
  Extract(folder.Wide("tool.zip"), folder.Wide("out"), nullptr, &extracted);
  EXPECT_TRUE(extracted);
  Extract(folder.Wide("py.zip"), folder.Wide("out"));
  EXPECT_EQ(ReadText(folder.Path("out/Lib/door/a.dwg")), "door a");
  EXPECT_EQ(ReadText(folder.Path("out/Lib/b.dwg")), std::string(100000, 'b'));
  // The extracted file takes the entry's local time, rebuilt by LocalFileTime for comparison.
  EXPECT_EQ(ModifiedTime(folder.Path("out/Lib/b.dwg")), LocalFileTime(2021, 3, 4, 5, 6, 8));
  EXPECT_EQ(ReadText(folder.Path("out/图库/窗/c.dwg")), "win c");
  EXPECT_EQ(ModifiedTime(folder.Path("out/图库/窗/c.dwg")), LocalFileTime(2019, 12, 31, 23, 59, 58));
  EXPECT_EQ(ReadText(folder.Path("out/图库/d.dwg")), std::string(5000, 'd'));
}

// The longer old b.dwg must end up exactly "new b", so no tail of the old bytes survives. The
// messages name entries as stored, doubled slash included.
TEST(ExtractZipTest, OurOwnArchiveRoundTripsAndReplacesExistingFiles) {
  CScratchFolder folder;
  WriteText(folder.Path("src/A/b.dwg"), "new b");
  WriteText(folder.Path("src/d.dwg"), "new d");
  ASSERT_TRUE(MakeZip(folder.Wide("src"), folder.Wide("p.zip"), std::nullopt));
  WriteText(folder.Path("out/A/b.dwg"), "old b, longer than the new one");

  std::string output = Extract(folder.Wide("p.zip"), folder.Wide("out"));
  EXPECT_EQ(ReadText(folder.Path("out/A/b.dwg")), "new b");
  EXPECT_EQ(ReadText(folder.Path("out/d.dwg")), "new d");
  EXPECT_NE(output.find("creating directory: A/\n"), std::string::npos) << output;
  EXPECT_NE(output.find(" extracting: A//b.dwg\n"), std::string::npos) << output;
}

// A path without ".zip" is tried as given and then with ".zip", as the message shows. When neither
// exists, the result is false and the target folder is not created.
TEST(ExtractZipTest, ArchiveNamedWithoutExtensionAndMissingArchive) {
  CScratchFolder folder;
  WriteText(folder.Path("src/a.dwg"), "a");
  ASSERT_TRUE(MakeZip(folder.Wide("src"), folder.Wide("pack.zip"), std::nullopt));
  bool extracted = false;
  std::string pack = folder.Path("pack");
  EXPECT_EQ(Extract(folder.Wide("pack"), folder.Wide("out"), nullptr, &extracted),
            pack + ".zip opened\n extracting: a.dwg\n");
  EXPECT_TRUE(extracted);

  std::string missing = folder.Path("none");
  EXPECT_EQ(Extract(folder.Wide("none"), folder.Wide("out2"), nullptr, &extracted),
            "Cannot open " + missing + " or " + missing + ".zip\n");
  EXPECT_FALSE(extracted);
  EXPECT_FALSE(base::FolderExists(folder.Wide("out2")));
}

// A file standing where the target folder should be makes extraction fail with the "Error changing
// into" message.
TEST(ExtractZipTest, TargetThatCannotBeMadeFails) {
  CScratchFolder folder;
  WriteText(folder.Path("src/a.dwg"), "a");
  ASSERT_TRUE(MakeZip(folder.Wide("src"), folder.Wide("p.zip"), std::nullopt));
  WriteText(folder.Path("blocker"), "a file where the target folder should be");
  bool extracted = true;
  std::string output = Extract(folder.Wide("p.zip"), folder.Wide("blocker"), nullptr, &extracted);
  EXPECT_FALSE(extracted);
  EXPECT_NE(output.find("Error changing into " + folder.Path("blocker") + ", aborting\n"),
            std::string::npos) << output;
}

// An archive of n top-level files posts n - 1 times, between entries. The k-th post, counting from
// 0, is k * 100 / n truncated: 3 entries give 0 and 33, and 1 entry gives nothing.
TEST(ExtractZipTest, ProgressIsPostedBetweenEntries) {
  struct Case {
    int entries;
    std::vector<int64_t> percents;
  };
  for (const Case& c : {Case{1, {}}, Case{4, {0, 25, 50}}, Case{3, {0, 33}}}) {
    CScratchFolder folder;
    for (int i = 0; i < c.entries; ++i) WriteText(folder.Path("src/" + std::to_string(i)), "x");
    ASSERT_TRUE(MakeZip(folder.Wide("src"), folder.Wide("p.zip"), std::nullopt));
    CProgressRecorder progress;
    Extract(folder.Wide("p.zip"), folder.Wide("out"), &progress);
    std::vector<int64_t> percents;
    for (const auto& [code, value] : progress.posts) {
      // Every post carries kExtractProgressCode.
      EXPECT_EQ(code, kExtractProgressCode);
      percents.push_back(value);
    }
    EXPECT_EQ(percents, c.percents) << c.entries << " entries";
  }
}

// Each unsafe name must be skipped while extraction still succeeds and only good/ok.dwg is
// written. The names cover parent steps with either separator, absolute, drive and share paths,
// device names, an alternate stream, paths through a link that points outside, a link entry and a
// file under it.
TEST(ExtractZipTest, EntriesThatWouldLandOutsideTheTargetAreSkippedAndReported) {
  CScratchFolder folder;
  std::filesystem::create_directories(folder.Path("elsewhere"));
  std::filesystem::create_directories(folder.Path("out"));
  // A link inside the target leading outside it, so that writing through it would land in
  // elsewhere.
  std::filesystem::create_directory_symlink(folder.Path("elsewhere"), folder.Path("out/linked"));
  // The doubled backslashes end as single ones in the Python names: C++ halves them into the
  // script, then Python halves them again.
  const std::vector<std::string> evil = {
      "../up.dwg", "..\\\\up.dwg", "a/../../up.dwg", "a\\\\..\\\\..\\\\up.dwg",
      folder.Path("abs.dwg"), "C:/c.dwg", "C:c.dwg", "\\\\\\\\server\\\\share\\\\u.dwg",
      "con.dwg", "a/nul", "stream.dwg:alt", "linked/through.dwg", "linked"};
  std::string script = "import zipfile\nz = zipfile.ZipFile('" + folder.Path("evil.zip") + "', 'w')\n";
  for (const std::string& name : evil) script += "z.writestr('" + name + "', 'bad')\n";
  // A symbolic link entry, then a file written through a folder of the same name.
  script += "i = zipfile.ZipInfo('lnk')\ni.create_system = 3\ni.external_attr = 0o120777 << 16\n"
            "z.writestr(i, '" + folder.Path("elsewhere") + "')\n"
            "z.writestr('lnk/x.dwg', 'bad')\n"
            "z.writestr('good/ok.dwg', 'good')\nz.close()\n";
  ASSERT_EQ(RunPython(script), "");

  bool extracted = false;
  std::string output = Extract(folder.Wide("evil.zip"), folder.Wide("out"), nullptr, &extracted);
  EXPECT_TRUE(extracted);
  EXPECT_EQ(ReadText(folder.Path("out/good/ok.dwg")), "good") << output;
  // Nothing was written through the link.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path("elsewhere"))) << output;
  // Only the target's own folder, the link we made, and the good entry remain.
  for (const auto& item : std::filesystem::directory_iterator(folder.Path())) {
    std::string name = item.path().filename().string();
    EXPECT_TRUE(name == "out" || name == "elsewhere" || name == "evil.zip") << name;
  }
  for (const auto& item : std::filesystem::directory_iterator(folder.Path("out"))) {
    std::string name = item.path().filename().string();
    EXPECT_TRUE(name == "good" || name == "linked" || name == "lnk") << name;
  }
  // lnk may remain in the target, but not as a symbolic link.
  EXPECT_FALSE(std::filesystem::is_symlink(folder.Path("out/lnk")));
  // Three names are checked for their report; the rest are covered by the folder listings above.
  for (const std::string& name : {std::string("../up.dwg"), std::string("linked/through.dwg"),
                                  std::string("lnk")}) {
    EXPECT_NE(output.find("error: " + name + " does not name a place inside the target folder"),
              std::string::npos) << name << "\n" << output;
  }
}

// Flipping two bytes of the second entry's compressed data must not fail the whole call. The first
// entry extracts, extraction stops before the third, the result stays true, and minizip's error
// appears in the output.
TEST(ExtractZipTest, DamagedEntryStopsTheExtractionButNotTheResult) {
  CScratchFolder folder;
  ASSERT_EQ(RunPython("import zipfile\n"
                      "z = zipfile.ZipFile('" + folder.Path("p.zip") + "', 'w', zipfile.ZIP_DEFLATED)\n"
                      "z.writestr('1.dwg', 'first ' * 100)\n"
                      "z.writestr('2.dwg', 'second ' * 100)\n"
                      "z.writestr('3.dwg', 'third ' * 100)\nz.close()\n"
                      "data = bytearray(open('" + folder.Path("p.zip") + "', 'rb').read())\n"
                      "at = data.find(b'2.dwg') + 5 + 4\n"  // inside the second entry's data
                      "data[at] ^= 0xFF\ndata[at + 1] ^= 0xFF\n"
                      "open('" + folder.Path("p.zip") + "', 'wb').write(data)\n"),
            "");
  bool extracted = false;
  std::string output = Extract(folder.Wide("p.zip"), folder.Wide("out"), nullptr, &extracted);
  EXPECT_TRUE(extracted);
  std::string first;
  for (int i = 0; i < 100; ++i) first += "first ";
  EXPECT_EQ(ReadText(folder.Path("out/1.dwg")), first);
  EXPECT_NE(output.find("with zipfile in unz"), std::string::npos) << output;
  // The third entry is never reached, so its file is absent.
  EXPECT_EQ(ReadText(folder.Path("out/3.dwg")), "<missing>") << output;
}

TEST(SetFileTimeFromDosTest, CalendarDatesOnly) {
  CScratchFolder folder;
  WriteText(folder.Path("f"), "x");
  // Years since 1980 start at bit 25, month at 21, day at 16, hour at 11, minute at 5, and halved
  // seconds fill the low bits, so 15 means 30 seconds. The leap day 2020-02-29 counts as a
  // calendar date.
  uint32_t valid = ((2020 - 1980) << 25) | (2 << 21) | (29 << 16) | (13 << 11) | (45 << 5) | 15;
  EXPECT_TRUE(SetFileTimeFromDos(folder.Wide("f"), valid));
  EXPECT_EQ(ModifiedTime(folder.Path("f")), LocalFileTime(2020, 2, 29, 13, 45, 30));
  // Each refused value has a field outside the calendar. 0x00200000 is also the date MakeZip
  // writes into every entry, as the first test checks.
  for (uint32_t invalid : {0x00200000u /* day 0 */, 0x00000021u /* month 0 */,
                           (1u << 21) | (1u << 16) | (24u << 11) /* hour 24 */}) {
    EXPECT_FALSE(SetFileTimeFromDos(folder.Wide("f"), invalid)) << std::hex << invalid;
  }
  // A missing file gives false even for a valid date.
  EXPECT_FALSE(SetFileTimeFromDos(folder.Wide("missing"), valid));
}

}  // namespace
}  // namespace gallery
