// The model's Windows pieces under Wine: the code page 936 collation, the
// system's profile-file calls and file times.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "gallery/model/chinese_collation.h"
#include "shared/base/wide_text.h"
#include "gallery/model/gallery_paths.h"
#include "gallery/model/profile_file.h"

namespace {

namespace fs = std::filesystem;
using base::ToU16;

// Each call empties and recreates the folder under the temp path, so a test never sees files from
// an earlier run.
fs::path TempFolder(const wchar_t* name) {
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  fs::path folder = fs::path(temp) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(ChineseCollationWin32, CommonCharactersInPinyinOrder) {
  std::vector<std::u16string> names = {u"成都", u"北京", u"安徽", u"上海", u"广州"};
  // Pinyin order (an, bei, cheng, guang, shang) puts 安徽 first and 上海 last, which differs from code
  // point order.
  std::sort(names.begin(), names.end(), gallery::CompareNamesChinese);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"安徽", u"北京", u"成都", u"广州", u"上海"}));
  // Outside code page 936: no crash, and a strict order (never both ways).
  std::u16string outside = u"图库\U0001F600";
  EXPECT_FALSE(gallery::CompareNamesChinese(outside, outside));
  EXPECT_FALSE(gallery::CompareNamesChinese(outside, u"图库\u0E01") &&
               gallery::CompareNamesChinese(u"图库\u0E01", outside));
}

TEST(ProfileFileWin32, ReadsWhatItWroteWithTheBufferLimit) {
  fs::path folder = TempFolder(L"gallery-ini-test");
  std::u16string ini = ToU16((folder / L"version.ini").wstring());
  // Before the file exists, the default comes back.
  EXPECT_EQ(gallery::ReadProfileFileString(ini, u"OldGallery", u"UserAdd", u"0", 8), u"0");
  EXPECT_TRUE(gallery::WriteProfileFileString(ini, u"OldGallery", u"UserAdd", u"1"));
  EXPECT_TRUE(gallery::WriteProfileFileString(ini, u"version", u"建筑", u"123456789"));
  // Section and key names match without regard to case.
  EXPECT_EQ(gallery::ReadProfileFileString(ini, u"oldgallery", u"USERADD", u"0", 8), u"1");
  // A buffer of 8 holds 7 characters and the terminator, so the nine-digit value is cut to
  // 1234567; a buffer of 25 returns it whole.
  EXPECT_EQ(gallery::ReadProfileFileString(ini, u"version", u"建筑", u"0", 8), u"1234567");
  EXPECT_EQ(gallery::ReadProfileFileString(ini, u"version", u"建筑", u"0", 25), u"123456789");
  fs::remove_all(folder);
}

TEST(FolderListingWin32, DwgFilesAndNewestFirst) {
  fs::path folder = TempFolder(L"gallery-list-test");
  for (const wchar_t* name : {L"a.dwg", L"B.DWG", L"c.dwgx", L"d.txt"}) {
    std::ofstream(folder / name) << "x";
  }
  fs::create_directories(folder / L"子.目录");
  std::u16string base = ToU16(folder.wstring());
  // Only .dwg files are listed, with the extension matched in any case, so c.dwgx and d.txt drop
  // out; each path comes back as the folder, a backslash and the name.
  std::vector<std::u16string> files = gallery::ListFolder(base, false);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::u16string>{base + u"\\B.DWG", base + u"\\a.dwg"}));
  // With true, only subfolders are listed, and the dot in 子.目录 does not make it count as a file.
  EXPECT_EQ(gallery::ListFolder(base, true), std::vector<std::u16string>{base + u"\\子.目录"});

  // Creation times set explicitly: a is older than B.
  auto setCreated = [](const fs::path& path, ULONGLONG ticks) {
    // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs, and OPEN_EXISTING only opens the
    // file, never creates it.
    HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The 64-bit count of 100 ns ticks is split into the low and high halves that FILETIME stores.
    FILETIME time = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ::SetFileTime(file, &time, nullptr, nullptr);
    ::CloseHandle(file);
  };
  setCreated(folder / L"a.dwg", 130000000000000000ULL);
  setCreated(folder / L"B.DWG", 131000000000000000ULL);
  EXPECT_TRUE(gallery::CompareNewerFirst(base + u"\\B.DWG", base + u"\\a.dwg"));
  EXPECT_FALSE(gallery::CompareNewerFirst(base + u"\\a.dwg", base + u"\\B.DWG"));
  // A missing file is not counted as newer than an existing one.
  EXPECT_FALSE(gallery::CompareNewerFirst(base + u"\\gone.dwg", base + u"\\a.dwg"));
  fs::remove_all(folder);
}

}  // namespace
