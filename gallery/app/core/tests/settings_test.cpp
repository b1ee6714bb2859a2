/*
 * Display scale rules and CGallerySettings are tested here. The scale cases run
 * ComputeDisplayScale over screen sizes and Rate texts and compare the factor, suffix, picture
 * scale and font height. The settings cases use CMemoryProfile, an in-memory store that also
 * records every written entry, so each test checks both the answer and whether the profile
 * changed.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "gallery/app/core/display_scale.h"
#include "gallery/app/core/gallery_settings.h"

namespace gallery {
namespace {

// Each case holds the inputs and the four expected DisplayScale fields.
struct ScaleCase {
  const char16_t* rate;
  int width;
  int height;
  float scale;
  const char16_t* suffix;
  float pictureScale;
  int fontHeight;
};

TEST(DisplayScale, ScreensAndRates) {
  // The trailing sums are the font height as the truncated 18 * scale minus its correction. For
  // 1920 x 1080 the scale is 1.28: 18 * 1.28 = 23.04 gives 23, and 10 * 1.28 = 12.8 gives 12,
  // whose last digit 2 is subtracted to reach 21. From a scale of 2 upward the correction is a
  // flat 10.
  const ScaleCase cases[] = {
      {u"-1", 1920, 1080, 1.28f, u"_2", 1.5f, 21},  // 23 - 2
      {u"-1", 1600, 900, 1.0f, u"_1", 1.0f, 18},    // no side above 1800
      {u"-1", 1800, 1800, 1.0f, u"_1", 1.0f, 18},   // limit is exclusive
      {u"-1", 3840, 2160, 2.56f, u"_4", 3.5f, 36},  // 46 - 10
      {u"-1", 2560, 1440, 1.70f, u"_2", 1.5f, 23},  // 30 - 7
      {u"-1", 2880, 1800, 1.92f, u"_3", 2.5f, 25},  // min(1.92, 2.25): 34 - 9
      {u"-1", 3000, 1600, 2.0f, u"_3", 2.5f, 26},   // 36 - 10
      {u"-1", 1900, 600, 0.75f, u"_1", 1.0f, 18},   // wide but low: below 1
      {u"0.5", 3840, 2160, 1.0f, u"_1", 1.0f, 18},  // out of range
      {u"7", 1920, 1080, 1.0f, u"_1", 1.0f, 18},
      {u"1.5", 800, 600, 1.5f, u"_2", 1.5f, 22},    // 27 - 5
      {u"abc", 3840, 2160, 1.0f, u"_1", 1.0f, 18},  // not a number reads as 0
      {u"", 3840, 2160, 1.0f, u"_1", 1.0f, 18},
      {u" 2.2x", 800, 600, 2.2f, u"_3", 2.5f, 29},  // 39 - 10, number prefix
      {u"5", 800, 600, 5.0f, u"_4", 3.5f, 80},
      {u"1.2", 800, 600, 1.2f, u"_2", 1.5f, 19},     // band limits are inclusive above
      {u"1.86", 800, 600, 1.86f, u"_3", 2.5f, 25},   // 33 - 8
      {u"2.53", 800, 600, 2.53f, u"_4", 3.5f, 35},   // 45 - 10
      {u"-1.0", 3840, 2160, 1.0f, u"_1", 1.0f, 18},  // only the exact text "-1" means automatic
      {u"nan", 800, 600, 1.0f, u"_1", 1.0f, 18},     // read as numbers, but no scale
      {u"inf", 800, 600, 1.0f, u"_1", 1.0f, 18},
      {u"-infinity", 800, 600, 1.0f, u"_1", 1.0f, 18},
  };
  for (const ScaleCase& c : cases) {
    DisplayScale result = ComputeDisplayScale(c.rate, c.width, c.height);
    // The trace narrows each UTF-16 unit to a char, which is readable only for ASCII rates, as all
    // of these are.
    SCOPED_TRACE(std::string(c.rate, c.rate + std::char_traits<char16_t>::length(c.rate)) + " " +
                 std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_FLOAT_EQ(result.scale, c.scale);
    EXPECT_EQ(result.skinSuffix, c.suffix);
    EXPECT_FLOAT_EQ(result.pictureScale, c.pictureScale);
    EXPECT_EQ(result.baseFontHeight, c.fontHeight);
  }
}

TEST(DisplayScale, ScreenFactorIsTruncatedNotRounded) {
  // 2999 / 1500 = 1.99933...: truncated to 1.99, never rounded to 2.00.
  EXPECT_FLOAT_EQ(ScaleFromScreen(2999, 1900), 1.99f);
  EXPECT_FLOAT_EQ(ScaleFromScreen(1801, 2000), 1.2f);  // 1.2006 -> 1.20
}

// Profile values in memory, remembering what was written.
class CMemoryProfile : public CProfileStore {
 public:
  // Keys are "section/entry", the same form the getters look up.
  std::map<std::u16string, std::u16string> strings;
  std::map<std::u16string, int> ints;
  // Only the entry name is recorded, without its section, and a repeated write leaves one element.
  std::set<std::u16string> writes;

  std::u16string GetString(const std::u16string& section, const std::u16string& entry,
                           const std::u16string& defaultValue) const override {
    auto found = strings.find(section + u"/" + entry);
    return found == strings.end() ? defaultValue : found->second;
  }
  int GetInt(const std::u16string& section, const std::u16string& entry,
             int defaultValue) const override {
    auto found = ints.find(section + u"/" + entry);
    return found == ints.end() ? defaultValue : found->second;
  }
  bool WriteString(const std::u16string& section, const std::u16string& entry,
                   const std::u16string& value) override {
    strings[section + u"/" + entry] = value;
    writes.insert(entry);
    return true;
  }
  bool WriteInt(const std::u16string& section, const std::u16string& entry, int value) override {
    ints[section + u"/" + entry] = value;
    writes.insert(entry);
    return true;
  }
};

TEST(GallerySettings, RateIsReadFromOptions) {
  CMemoryProfile profile;
  CGallerySettings settings(profile);
  // With no Rate stored, the default "-1" takes the automatic factor for 1920 x 1080.
  EXPECT_FLOAT_EQ(settings.ReadDisplayScale(1920, 1080).scale, 1.28f);
  profile.strings[u"options/Rate"] = u"1.5";
  EXPECT_FLOAT_EQ(settings.ReadDisplayScale(1920, 1080).scale, 1.5f);
  // Reading the scale must never write to the profile.
  EXPECT_TRUE(profile.writes.empty());
}

TEST(GallerySettings, RequestNetworkRules) {
  struct Case {
    bool present;
    int value;
    bool refresh;
    bool writesRequestInet;
  };
  const Case cases[] = {
      {false, 0, true, true},   // absent: keep refresh, mark RequestInet
      {true, 0, false, false},  // 0 switches it off
      {true, 1, true, false},
      {true, 5, true, false},
  };
  for (const Case& c : cases) {
    CMemoryProfile profile;
    if (c.present) profile.ints[u"options/RequestNetwork"] = c.value;
    CGallerySettings settings(profile);
    EXPECT_EQ(settings.CatalogueRefreshWanted(), c.refresh) << c.present << " " << c.value;
    // count is either 0 or 1 because writes is a set.
    EXPECT_EQ(profile.writes.count(u"RequestInet"), c.writesRequestInet ? 1u : 0u);
    if (c.writesRequestInet) {
      EXPECT_EQ(profile.ints[u"options/RequestInet"], 1);
    }
  }
}

TEST(GallerySettings, LastTransportDefaultsToAbsent) {
  CMemoryProfile profile;
  CGallerySettings settings(profile);
  EXPECT_EQ(settings.LastWorkingTransport(), kNoTransportYet);
  settings.SetLastWorkingTransport(1);
  EXPECT_EQ(settings.LastWorkingTransport(), 1);
  EXPECT_EQ(profile.ints[u"options/FNetUseInet"], 1);
}

TEST(GallerySettings, DataFolderRules) {
  struct Case {
    // An empty docDir is handled like an absent one, since ResolveDataFolder checks for empty
    // before asking whether the folder exists.
    const char16_t* docDir;  // null: absent
    bool docDirExists;
    bool documentsExist;
    const char16_t* expected;
    bool docDirReset;
  };
  const Case cases[] = {
      {u"D:\\data", true, true, u"D:\\data", false},
      {u"D:\\gone", false, true, u"C:\\Users\\u\\Documents", false},
      {nullptr, false, true, u"C:\\Users\\u\\Documents", false},
      {u"", false, true, u"C:\\Users\\u\\Documents", false},
      {u"D:\\gone", false, false, u"C:\\Users\\u\\Documents", true},
      {nullptr, false, false, u"C:\\Users\\u\\Documents", true},
  };
  for (const Case& c : cases) {
    CMemoryProfile profile;
    if (c.docDir) profile.strings[u"options/docDir"] = c.docDir;
    CGallerySettings settings(profile);
    // The documents path is answered by documentsExist, and any other folder by docDirExists.
    auto exists = [&](const std::u16string& folder) {
      return folder == u"C:\\Users\\u\\Documents" ? c.documentsExist : c.docDirExists;
    };
    EXPECT_EQ(settings.ResolveDataFolder(u"C:\\Users\\u\\Documents", exists), c.expected);
    // A reset shows up as a write of docDir, which happens only when the documents folder is
    // missing too.
    EXPECT_EQ(profile.writes.count(u"docDir"), c.docDirReset ? 1u : 0u);
    if (c.docDirReset) {
      EXPECT_EQ(profile.strings[u"options/docDir"], u"");
    }
  }
}

TEST(GallerySettings, SkinAndProgramPaths) {
  EXPECT_EQ(SkinBackgroundPath(u"C:\\P", u"_2"), u"C:\\P\\TesselSkin\\main_2.png");
  EXPECT_EQ(SkinSpritePath(u"C:\\P", u"_4"), u"C:\\P\\TesselSkin\\images_4.png");
  EXPECT_EQ(FolderOfPath(u"C:\\Program Files\\Draftix\\Blocara.exe"),
            u"C:\\Program Files\\Draftix");
  // With no backslash at all, the folder is empty.
  EXPECT_EQ(FolderOfPath(u"Blocara.exe"), u"");
}

}  // namespace
}  // namespace gallery
