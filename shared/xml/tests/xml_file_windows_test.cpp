// Runs under Wine with LANG=zh_CN.UTF-8, where the system code page is 936:
// the file tests are compiled into this executable as well (see
// CMakeLists.txt); this file adds what only the Windows file functions show.
#include <gtest/gtest.h>
#include <windows.h>

#include "shared/xml/xml_document.h"

TEST(WindowsFiles, SystemCodePageIsChinese) {
  EXPECT_EQ(GetACP(), 936u);
}

TEST(WindowsFiles, UnicodePathsReachTheFileSystem) {
  wchar_t folder[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  std::u16string path = reinterpret_cast<const char16_t*>(folder);
  path += u"图库测试.xml";
  CXmlDocument document;
  document.AddElement(u"root", u"中文");
  ASSERT_TRUE(document.SaveFile(path));
  CXmlDocument loaded;
  EXPECT_TRUE(loaded.LoadFile(path));
  EXPECT_EQ(loaded.GetText(), u"<root>中文</root>\r\n");
  DeleteFileW(reinterpret_cast<const wchar_t*>(path.c_str()));
}
