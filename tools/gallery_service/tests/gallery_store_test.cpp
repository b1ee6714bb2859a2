// The data folder without the network: publishing, uploads and the stored search index.
#include "tools/gallery_service/gallery_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "shared/base/text.h"
#include "tools/gallery_service/package_zip.h"
#include "tools/gallery_service/tests/service_fixture.h"

namespace galleryservice::testing {
namespace {

// Collects every path beneath `folder` relative to it and sorts them, so comparisons do not depend
// on directory iteration order; a missing folder gives an empty list instead of letting the
// iterator throw.
std::vector<std::string> Tree(const stdfs::path& folder) {
  std::vector<std::string> names;
  if (!stdfs::exists(folder)) return names;
  for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
    names.push_back(stdfs::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the entry names in the order the archive lists them, as UTF-8; a failed listing is
// recorded as a test failure but still returns whatever was collected.
std::vector<std::string> EntryNames(const stdfs::path& archive) {
  std::vector<ZipEntryInfo> entries;
  EXPECT_TRUE(ListZipArchive(archive.u16string(), &entries));
  std::vector<std::string> names;
  for (const ZipEntryInfo& entry : entries) names.push_back(base::Utf16ToUtf8(entry.name));
  return names;
}

TEST_F(ServiceTest, PublishPacksTheLibraryAndRaisesItsVersion) {
  stdfs::path library = MakeLibrary("建筑", {{"门窗", {"单开门.dwg", "b.DWG"}}, {"aux", {"x.dwg"}}});
  // Files that are not drawings, at the top level or inside a category, are passed over silently:
  // neither of these two appears in `skipped` below.
  std::ofstream(library / "readme.txt") << "not a category";
  std::ofstream(library / stdfs::u8path("门窗/notes.txt")) << "not a block";
  // A "?" in a name and a character outside code page 936 make names that are reported in
  // `skipped` rather than ignored.
  std::ofstream(library / stdfs::u8path("门窗/c?.dwg")) << "unsafe name";
  std::ofstream(library / stdfs::u8path("门窗/한.dwg")) << "not in code page 936";
  // The link is reported as skipped, so publishing does not walk into whatever a link points to.
  stdfs::create_directory_symlink("/etc", library / "linked");

  CGalleryStore store(DataFolder());
  PublishResult first = store.Publish(library.u16string(), {}, nullptr);
  ASSERT_TRUE(first.published) << first.error;
  EXPECT_EQ(first.version, 1);
  // Only 单开门.dwg and b.DWG count, so the extension match ignores ASCII case; "aux" is skipped as a
  // whole category even though it holds a drawing.
  EXPECT_EQ(first.blocks, 2);
  EXPECT_EQ(first.skipped, (std::vector<std::u16string>{u"aux", u"linked", u"门窗/c?.dwg", u"门窗/한.dwg"}));
  // The package is named by its version and has the library name as its top folder, with directory
  // entries before the files they hold.
  EXPECT_EQ(EntryNames(Path("data/packages/建筑/1.zip")),
            (std::vector<std::string>{"建筑/", "建筑/门窗/", "建筑/门窗/b.DWG", "建筑/门窗/单开门.dwg"}));

  const std::u16string describe = u"常用门窗";
  PublishResult second = store.Publish(library.u16string(), u"门窗库", &describe);
  PublishResult third = store.Publish(library.u16string(), {}, nullptr);
  EXPECT_EQ(second.version, 1);  // a new library under its own name
  EXPECT_EQ(third.version, 2);
  // Only 2.zip is left under 建筑, so publishing a newer version removes the older package;
  // describe.txt appears only for the library published with a description.
  EXPECT_EQ(Tree(Path("data/packages")),
            (std::vector<std::string>{"建筑", "建筑/2.zip", "门窗库", "门窗库/1.zip", "门窗库/describe.txt"}));
  std::vector<LibraryPackage> libraries = store.ListLibraries();
  ASSERT_EQ(libraries.size(), 2u);
  // The second listed library is 门窗库, the one given a description.
  EXPECT_EQ(libraries[1].describe, describe);

  std::string block;
  // ReadBlock takes the block out of the published package by library, category and file name, and
  // it must match the source drawing byte for byte.
  ASSERT_TRUE(store.ReadBlock(u"建筑", u"门窗", u"单开门.dwg", &block));
  EXPECT_EQ(block, ReadFileBytes(library / stdfs::u8path("门窗/单开门.dwg")));

  // Refused names: a parent reference, a path with a separator, "con", and a character outside
  // code page 936.
  for (const char16_t* name : {u"..", u"a/b", u"con", u"한"}) {
    EXPECT_FALSE(store.Publish(library.u16string(), name, nullptr).published);
  }
  // A source folder that does not exist is refused, and so is a library whose only category holds
  // no drawings.
  EXPECT_FALSE(store.Publish(Text(Path("sources/none")), {}, nullptr).published);
  stdfs::create_directories(Path("sources/empty/category"));
  EXPECT_FALSE(store.Publish(Text(Path("sources/empty")), {}, nullptr).published);
}

TEST_F(ServiceTest, UploadNamesFromOutsideAreCheckedBeforeAnythingIsWritten) {
  CGalleryStore store(DataFolder());
  struct Case {
    std::u16string user, parent, file;
    UploadResult result;
  };
  // Each part is checked: the user must be a single plain name; the parent may nest ("a/b" makes
  // two folders) but may not climb, be absolute or carry a drive prefix; the file may not carry
  // either kind of separator, a reserved device name or wildcard characters.
  const Case cases[] = {
      {u"42", u"", u"其他_Share.zip", UploadResult::kStored},
      {u"42", u"a/b", u"c.zip", UploadResult::kStored},
      {u"..", u"", u"a.zip", UploadResult::kBadName},
      {u"", u"", u"a.zip", UploadResult::kBadName},
      {u"4/2", u"", u"a.zip", UploadResult::kBadName},
      {u"42", u"../..", u"a.zip", UploadResult::kBadName},
      {u"42", u"/etc", u"a.zip", UploadResult::kBadName},
      {u"42", u"C:x", u"a.zip", UploadResult::kBadName},
      {u"42", u"", u"../a.zip", UploadResult::kBadName},
      {u"42", u"", u"a\\..\\..\\b.zip", UploadResult::kBadName},
      {u"42", u"", u"nul.zip", UploadResult::kBadName},
      {u"42", u"", u"$?/*$a.zip", UploadResult::kBadName},
      {u"42", u"", u"big.zip", UploadResult::kTooLarge},
  };
  for (const Case& c : cases) {
    // Only the kTooLarge case sends 11 bytes, one over the limit of 10 passed below; every other
    // case sends two bytes, so its result depends on the names alone.
    std::string content = c.result == UploadResult::kTooLarge ? "12345678901" : "PK";
    EXPECT_EQ(store.StoreUpload(c.user, c.parent, c.file, content, 10), c.result)
        << base::Utf16ToUtf8(c.user + u" " + c.parent + u" " + c.file);
  }
  // The tree holds only the two stored uploads, so refused names and the oversized upload left no
  // file or folder behind.
  EXPECT_EQ(Tree(Path("data")), (std::vector<std::string>{"uploads", "uploads/42", "uploads/42/a",
                                                          "uploads/42/a/b", "uploads/42/a/b/c.zip",
                                                          "uploads/42/其他_Share.zip"}));
  // A second upload of the same name replaces the first.
  ASSERT_EQ(store.StoreUpload(u"42", u"", u"其他_Share.zip", "new", 10), UploadResult::kStored);
  EXPECT_EQ(ReadFileBytes(Path("data/uploads/42/其他_Share.zip")), "new");
}

TEST_F(ServiceTest, SearchIndexIsStoredAndRebuiltWhenThePackagesChange) {
  Publish("Mech", {{"Bolts", {"nut.dwg"}}});
  CGalleryStore store(DataFolder());
  // A store opened after a publish reports that block in its index and has written the index file.
  EXPECT_EQ(store.CurrentIndex()->blocks.size(), 1u);
  const std::string stored = ReadFileBytes(Path("data/index/search.txt"));
  SearchIndex fromFile;
  ASSERT_TRUE(ParseSearchIndex(stored, &fromFile));
  EXPECT_EQ(fromFile.blocks.size(), 1u);

  // Republishing through the fixture uses a different store instance; the existing `store` still
  // notices the changed packages on its next CurrentIndex call and rewrites the stored file.
  Publish("Mech", {{"Bolts", {"nut.dwg", "bolt.dwg"}}});
  EXPECT_EQ(store.CurrentIndex()->blocks.size(), 2u);
  EXPECT_NE(ReadFileBytes(Path("data/index/search.txt")), stored);

  // A damaged index is built again; another instance reads the same one.
  std::ofstream(Path("data/index/search.txt")) << "gallery search index 1\npackages x\n\t\t\n";
  // The damaged file has a valid first line but a bogus packages line and a line of empty fields,
  // so the new instance rebuilds from the packages instead of using it, and ends with the same
  // index as `store`.
  CGalleryStore other(DataFolder());
  EXPECT_EQ(other.CurrentIndex()->blocks.size(), 2u);
  EXPECT_EQ(FormatSearchIndex(*other.CurrentIndex()), FormatSearchIndex(*store.CurrentIndex()));
}

}  // namespace
}  // namespace galleryservice::testing
