// Windows-side tests of the gallery's environment: the display scale with its shared
// fonts and the program folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "shared/framework/app.h"
#include "shared/base/wide_text.h"
#include "gallery/app/gallery_environment.h"
#include "gallery/controls/win/display_values.h"

namespace {

using base::ToU16;

// A bare subclass gives the test an application object that it can start and give a registry key.
class CTestApp : public framework::CApp {};

// If GetObjectW fails, the zeroed description is returned unchanged, so the checks below fail
// instead of reading stale values.
LOGFONTW FontOf(HFONT font) {
  LOGFONTW description = {};
  ::GetObjectW(font, sizeof(description), &description);
  return description;
}

TEST(SharedFonts, SixFontsOfOneFaceFromTheScale) {
  CTestApp app;
  app.Start(::GetModuleHandleW(nullptr), L"");
  app.SetRegistryKey(L"DraftixGalleryTest");
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\DraftixGalleryTest");
  dx::CDisplayValues display;
  display.Apply(gallery::ReadDisplayScale(1920, 1080));  // no "Rate": 1.28, H = 21
  EXPECT_FLOAT_EQ(display.Scale(), 1.28f);
  EXPECT_EQ(display.SkinSuffix(), u"_2");
  struct Expected {
    HFONT font;
    LONG height;
    LONG weight;
    BYTE underline;
  };
  // The six fonts differ only in height, weight and underline; the loop checks that every other
  // field is shared.
  const Expected expected[] = {
      {display.NormalFont(), 21, 400, 0}, {display.UnderlinedFont(), 21, 400, 1},
      {display.BoldFont(), 21, 700, 0},   {display.MediumFont(), 23, 400, 0},
      {display.LargeFont(), 25, 400, 0},  {display.TitleFont(), 33, 400, 0},
  };
  for (const Expected& e : expected) {
    ASSERT_NE(e.font, nullptr);
    LOGFONTW font = FontOf(e.font);
    EXPECT_EQ(font.lfHeight, e.height);
    EXPECT_EQ(font.lfWeight, e.weight);
    EXPECT_EQ(font.lfUnderline, e.underline);
    EXPECT_EQ(font.lfItalic, 0);
    // 0 is ANSI_CHARSET, 2 is PROOF_QUALITY, and 0x12 is VARIABLE_PITCH combined with FF_ROMAN.
    EXPECT_EQ(font.lfCharSet, 0);
    EXPECT_EQ(font.lfQuality, 2);
    EXPECT_EQ(font.lfPitchAndFamily, 0x12);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"微软雅黑");
  }
}

TEST(Folders, ProgramFolderIsTheExecutablesFolder) {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  // Cutting at the last backslash drops the file name and its separator, so the expected folder
  // has no trailing backslash.
  folder.resize(folder.find_last_of(L'\\'));
  EXPECT_EQ(gallery::GetProgramFolder(), ToU16(folder));
}

}  // namespace
