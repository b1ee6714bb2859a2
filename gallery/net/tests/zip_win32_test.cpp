// The zip layer on the Win32 file functions: a packed tree round trip, and entries that name
// places outside the target the Windows way (drive letters, backslashes, UNC, devices).
#include <windows.h>

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include "gallery/net/zip_package.h"
#include "gallery/net/zip_streams.h"
#include "shared/base/file.h"
#include "shared/base/text.h"
#include "shared/base/wide_text.h"

namespace gallery {
namespace {

// Gives each test a folder under the temp path named after the process id, deleting whatever an
// earlier run left there and creating it afresh, so a test starts from an empty folder and two
// test processes never share one.
std::u16string Scratch(const std::u16string& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::u16string path = base::ToU16(temp) + u"dx_zip_" +
                        base::Utf8ToUtf16(std::to_string(GetCurrentProcessId())) + u"\\" + name;
  base::RemoveFolderTree(path);
  base::CreateFolders(path);
  return path;
}

// A file that cannot be read yields "<missing>", which differs from every expected content, so a
// failed read shows as a mismatch.
std::string ReadText(const std::u16string& path) {
  std::string bytes;
  return base::ReadWholeFile(path, &bytes) ? bytes : "<missing>";
}

TEST(ZipWin32Test, PackedTreeRoundTripsWithTheEmptyPassword) {
  std::u16string source = Scratch(u"src");
  // The non-ASCII folder and archive names check that wide-character paths survive packing and
  // extraction.
  base::CreateFolders(source + u"\\门窗\\A");
  base::WriteFileAtomically(source + u"\\门窗\\A\\b.dwg", "block b");
  base::WriteFileAtomically(source + u"\\d.dwg", "block d");
  std::u16string archive = Scratch(u"zip") + u"\\收藏_Share.zip";
  // std::nullopt packs without any password.
  ASSERT_TRUE(MakeZip(source, archive, std::nullopt));
  std::u16string target = Scratch(u"out");
  ASSERT_TRUE(ExtractZip(archive, target, nullptr));
  EXPECT_EQ(ReadText(target + u"\\门窗\\A\\b.dwg"), "block b");
  EXPECT_EQ(ReadText(target + u"\\d.dwg"), "block d");
  // Encrypted entries are not opened without their password: the extraction stops early.
  ASSERT_TRUE(MakeZip(source, archive, std::u16string()));
  std::u16string locked = Scratch(u"locked");
  // Extraction still reports success; only the file's contents show the entry was not written.
  EXPECT_TRUE(ExtractZip(archive, locked, nullptr));
  EXPECT_EQ(ReadText(locked + u"\\d.dwg") == "block d", false);
}

TEST(ZipWin32Test, EntriesOutsideTheTargetAreSkipped) {
  std::u16string folder = Scratch(u"evil");
  std::u16string outside = Scratch(u"outside");
  std::string archive;
  zlib_filefunc64_def io;
  // The archive is built in memory with minizip directly, so each entry name goes in exactly as
  // written below.
  FillMemoryWriteFunctions(&io, &archive);
  zipFile zip = zipOpen2_64(nullptr, APPEND_STATUS_CREATE, nullptr, &io);
  ASSERT_NE(zip, nullptr);
  std::string outsideAnsi = base::Utf16ToAnsi(outside);
  // Of these eight names only good\ok.dwg lies inside the target; the others climb out, name an
  // absolute or drive-relative path, a UNC share, a device or an alternate data stream.
  for (std::string name : {std::string("..\\up.dwg"), std::string("a\\..\\..\\up.dwg"),
                           outsideAnsi + "\\abs.dwg", std::string("C:up.dwg"),
                           std::string("\\\\127.0.0.1\\c$\\unc.dwg"), std::string("nul.dwg"),
                           std::string("ok.dwg:stream"), std::string("good\\ok.dwg")}) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0), ZIP_OK);
    zipWriteInFileInZip(zip, "x", 1);
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  ASSERT_TRUE(base::WriteFileAtomically(folder + u"\\evil.zip", archive));

  std::u16string target = folder + u"\\target";
  ASSERT_TRUE(ExtractZip(folder + u"\\evil.zip", target, nullptr));
  EXPECT_EQ(ReadText(target + u"\\good\\ok.dwg"), "x");
  std::vector<base::FolderEntry> entries;
  ASSERT_TRUE(base::ListFolder(outside, &entries));
  // Nothing reached the absolute folder named by the third entry.
  EXPECT_TRUE(entries.empty());
  // The target's parent holds only what the test put there, so the climbing entries landed nowhere
  // beside it.
  ASSERT_TRUE(base::ListFolder(folder, &entries));
  EXPECT_EQ(entries.size(), 2u);  // evil.zip and target
  ASSERT_TRUE(base::ListFolder(target, &entries));
  // A single entry in the target shows that the device, stream and drive-relative names created
  // nothing there either.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, u"good");
}

}  // namespace
}  // namespace gallery
