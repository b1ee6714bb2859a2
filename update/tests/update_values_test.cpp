/*
 * Tests for turning the host's command line into UpdateValues and back, and for the values derived
 * from it. ParseUpdateCommandLine splits the text at its markers in a fixed order and fills the
 * fields only on success; BuildUpdateCommandLine rebuilds the same text. The path helpers join the
 * work and host folders with the product table's file names. UsableScale clamps the window scale,
 * and LoadUpdateConfig takes its overrides from a lookup function, so these tests pass in their
 * own environment instead of the process's.
 */
#include "update/core/update_values.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/base/text.h"
#include "update/core/number_text.h"
#include "update/core/product_table.h"
#include "update/core/update_config.h"

namespace update {
namespace {

// A command line as the host writes it, with one value replaceable per test.
std::u16string HostCommandLine(std::u16string notes = u"line 1$$line 2$$",
                               std::u16string curVer = u"2021@3.5", std::u16string rate = u"1.25",
                               std::u16string htdfr = u"0") {
  // The markers appear in the order the parser expects, ending in "&signal". The installer URL
  // carries "?a=b" and cmdline carries "=" and "@", so a value that holds marker-like characters
  // must still come back whole.
  return u"CurPath=C:\\Draftix&EXEName=Draw.exe&UpdateEXEName=DrawNew.exe"
         u"&UpdateEXEDownUrl=http://127.0.0.1:8080/DraftixDraw.exe?a=b&UpdateInfo=" +
         notes + u"&ScreenRate=" + rate + u"&Htdfr=" + htdfr +
         u"&type=DraftixDraw&cmdline=-x=1 @file&CurVer=" + curVer +
         u"&UpdateInfoTitle=新版本&Fileposition=C:\\Work&LatestNewVer=2.0.0.1&signal";
}

// commandLine keeps the whole input; every other field is the text between one marker and the
// next.
TEST(UpdateCommandLine, SplitsAllFourteenMarkersAndKeepsValuesWhole) {
  UpdateValues v;
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(), &v));
  EXPECT_EQ(v.commandLine, HostCommandLine());
  EXPECT_EQ(v.hostFolder, u"C:\\Draftix");
  EXPECT_EQ(v.hostExecutable, u"Draw.exe");
  EXPECT_EQ(v.executableAfterUpdate, u"DrawNew.exe");
  EXPECT_EQ(v.installerUrl, u"http://127.0.0.1:8080/DraftixDraw.exe?a=b");
  EXPECT_EQ(v.updateNotes, u"line 1$$line 2$$");
  EXPECT_DOUBLE_EQ(v.scale, 1.25);
  EXPECT_EQ(v.forcedText, u"0");
  EXPECT_FALSE(v.forced);
  EXPECT_EQ(v.productKey, u"DraftixDraw");
  EXPECT_EQ(v.hostArguments, u"-x=1 @file");
  EXPECT_EQ(v.versionName, u"2021");
  EXPECT_DOUBLE_EQ(v.versionNumber, 3.5);
  EXPECT_EQ(v.notesTitle, u"新版本");
  EXPECT_EQ(v.workFolder, u"C:\\Work");
  EXPECT_EQ(v.newestVersion, u"2.0.0.1");
}

TEST(UpdateCommandLine, CurVerSplitsAtTheFirstAt) {
  struct Case {
    std::u16string curVer;
    std::u16string name;
    double number;
  } cases[] = {
      {u"2021@3.5", u"2021", 3.5},
      {u"4.25", u"", 4.25},    // no "@": empty name, the whole value is the number
      {u"a@b@7", u"a", 0.0},   // number text "b@7" has no readable lead
      {u"v@2.5x", u"v", 2.5},  // leading part only
      {u"@", u"", 0.0},
      {u"", u"", 0.0},
  };
  for (const Case& c : cases) {
    UpdateValues v;
    ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(u"n", c.curVer), &v));
    EXPECT_EQ(v.versionName, c.name);
    EXPECT_DOUBLE_EQ(v.versionNumber, c.number);
  }
}

// Both values come from the leading number of their text. forced is true when Htdfr reads as
// non-zero: "-3" and "07" are forced, "+0", "x" and "" are not. "1e1" reads as 10, but "inf" reads
// as 0. forcedText keeps the text exactly as given.
TEST(UpdateCommandLine, ScaleAndForcedAreLeadingNumbers) {
  struct Case {
    std::u16string rate, htdfr;
    double scale;
    bool forced;
  } cases[] = {
      {u"1.5", u"1", 1.5, true},
      {u" 2", u"-3", 2.0, true},
      {u"abc", u"x", 0.0, false},
      {u"1.25px", u"07", 1.25, true},
      {u"", u"", 0.0, false},
      {u".5", u"0009", 0.5, true},
      {u"1e1", u"99999999999999999999999", 10.0, true},
      {u"inf", u"+0", 0.0, false},
  };
  for (const Case& c : cases) {
    UpdateValues v;
    ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(u"n", u"1@1", c.rate, c.htdfr), &v));
    EXPECT_DOUBLE_EQ(v.scale, c.scale) << std::string(c.rate.begin(), c.rate.end());
    EXPECT_EQ(v.forced, c.forced);
    EXPECT_EQ(v.forcedText, c.htdfr);
  }
}

// Each bad input must return false and leave the output untouched. The field set to "unchanged"
// shows that the parser writes nothing unless the whole line is accepted.
TEST(UpdateCommandLine, RejectsMissingOrReorderedMarkers) {
  std::u16string good = HostCommandLine();
  auto without = [&](std::u16string_view marker) {
    std::u16string text = good;
    text.erase(text.find(marker), marker.size());
    return text;
  };
  std::u16string swapped = good;  // &type= moved before &Htdfr=
  // 25 is the length of "&Htdfr=0&type=DraftixDraw": 8 characters for "&Htdfr=0" plus 17 for
  // "&type=DraftixDraw".
  swapped.replace(swapped.find(u"&Htdfr=0&type=DraftixDraw"), 25, u"&type=DraftixDraw&Htdfr=0");
  const std::u16string cases[] = {
      u"",
      u"signal",
      without(u"CurPath="),
      without(u"&UpdateInfoTitle="),
      without(u"&signal"),
      swapped,
      // A later marker's text inside an earlier value comes first: out of order.
      HostCommandLine(u"see &type=x"),
  };
  for (const std::u16string& text : cases) {
    UpdateValues v;
    v.hostFolder = u"unchanged";
    EXPECT_FALSE(ParseUpdateCommandLine(text, &v)) << std::string(text.begin(), text.end());
    EXPECT_EQ(v.hostFolder, u"unchanged");
  }
}

TEST(UpdateCommandLine, BuildIsTheInverseOfParse) {
  UpdateValues v;
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(), &v));
  EXPECT_EQ(BuildUpdateCommandLine(v, u"1.25", u"2021@3.5"), HostCommandLine());
}

// Clearing any one of the four fields on a copy, through a member pointer, is enough to make the
// description file needed.
TEST(UpdateCommandLine, DescriptionIsNeededUnlessAllFourValuesAreGiven) {
  UpdateValues v;
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(), &v));
  EXPECT_FALSE(NeedsUpdateDescription(v));
  for (std::u16string UpdateValues::*field :
       {&UpdateValues::updateNotes, &UpdateValues::forcedText, &UpdateValues::notesTitle,
        &UpdateValues::installerUrl}) {
    UpdateValues missing = v;
    (missing.*field).clear();
    EXPECT_TRUE(NeedsUpdateDescription(missing));
  }
}

// The product row supplies "\\UDX_DRAW.xml" and the installer name, which are appended to the work
// folder. The host path is joined with "//". When the key has no row, those names are empty,
// leaving only the work folder or the folder plus a backslash.
TEST(UpdateCommandLine, PathsFollowTheProductTable) {
  UpdateValues v;
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(), &v));
  EXPECT_EQ(UpdateDescriptionPath(v), u"C:\\Work\\UDX_DRAW.xml");
  EXPECT_EQ(InstallerPath(v), u"C:\\Work\\DraftixDraw.exe");
  EXPECT_EQ(ErrorFilePath(v), u"C:\\Work\\UpdateError.ini");
  EXPECT_EQ(HostProgramPath(v, v.executableAfterUpdate), u"C:\\Draftix//DrawNew.exe");
  EXPECT_EQ(InstallerParameters(v), u"/S /D=C:\\Draftix");
  v.productKey = u"draftixdraw";  // lookup is case-sensitive
  EXPECT_EQ(UpdateDescriptionPath(v), u"C:\\Work");
  EXPECT_EQ(InstallerPath(v), u"C:\\Work\\");
}

// The host's executables come from the command line: only a plain file name in the host folder
// is ever started.
TEST(UpdateCommandLine, HostProgramsAreFileNamesInTheHostFolder) {
  // Parent references, absolute and UNC paths, subfolders, the empty name, stream suffixes and the
  // device name nul all give an empty path. A name with spaces and non-ASCII characters is still
  // accepted.
  UpdateValues v;
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(), &v));
  for (const char16_t* name : {u"..\\..\\x.exe", u"..", u"C:\\Windows\\x.exe", u"sub/x.exe",
                               u"\\\\server\\x.exe", u"", u"x.exe:stream", u"nul.exe"}) {
    EXPECT_EQ(HostProgramPath(v, name), u"") << base::Utf16ToUtf8(name);
  }
  EXPECT_EQ(HostProgramPath(v, u"新版 Draw.exe"), u"C:\\Draftix//新版 Draw.exe");
}

// Text after "&signal" does not stop the parse. The switch is found wherever it appears in the
// kept command line, in the spelling used here.
TEST(UpdateCommandLine, NoAutoUpdateSwitchAnywhere) {
  UpdateValues v;
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(), &v));
  EXPECT_FALSE(HasNoAutoUpdateSwitch(v));
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine() + u" NOAUTOAUPDATE", &v));
  EXPECT_TRUE(HasNoAutoUpdateSwitch(v));
}

// 0.5 and 1.5 pass through. Zero, negatives, 0.49, 8.5, huge values and NaN all become 1.
TEST(UsableScale, FallsBackToOneOutsideSaneBounds) {
  EXPECT_DOUBLE_EQ(UsableScale(1.5), 1.5);
  EXPECT_DOUBLE_EQ(UsableScale(0.5), 0.5);
  for (double bad : {0.0, -1.0, 0.49, 8.5, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_DOUBLE_EQ(UsableScale(bad), 1.0) << bad;
  }
}

// Keys match exactly: a trailing space or an empty key finds no row.
TEST(ProductTable, SevenProductsExactKeys) {
  const ProductRow* view = FindProduct(u"DraftixView");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->installerFile, u"DraftixViewer.exe");
  EXPECT_EQ(view->descriptionFile, u"\\UDX_VIEW.xml");
  EXPECT_EQ(view->windowTitle, u"DraftixView升级程序");
  EXPECT_EQ(view->reportCode, u"1");
  EXPECT_EQ(FindProduct(u"Rapidraft")->installerFile, u"RapidraftSetup.exe");
  EXPECT_EQ(FindProduct(u"Sketchbolt")->reportCode, u"11");
  EXPECT_EQ(FindProduct(u"DraftixView "), nullptr);
  EXPECT_EQ(FindProduct(u""), nullptr);
}

// An override applies only when the lookup returns a non-empty value. Page variables are named per
// product, so the DraftixDraw page leaves DraftixHome's page at its default. An unknown product
// has no default page.
TEST(UpdateConfig, EnvironmentOverridesDefaults) {
  auto none = [](std::u16string_view) { return std::optional<std::u16string>(); };
  UpdateConfig defaults = LoadUpdateConfig(u"DraftixDraw", none);
  EXPECT_FALSE(defaults.reportServer.empty());
  EXPECT_FALSE(defaults.productPage.empty());
  EXPECT_TRUE(LoadUpdateConfig(u"Unknown", none).productPage.empty());

  auto loopback = [](std::u16string_view name) -> std::optional<std::u16string> {
    if (name == u"DRAFTIX_UPDATE_REPORT_URL") return u"http://127.0.0.1:9000";
    if (name == u"DRAFTIX_UPDATE_PAGE_DraftixDraw") return u"http://127.0.0.1:9000/draw";
    if (name == u"DRAFTIX_UPDATE_SERVICE_URL") return u"";  // empty keeps the default
    return std::nullopt;
  };
  UpdateConfig config = LoadUpdateConfig(u"DraftixDraw", loopback);
  EXPECT_EQ(config.reportServer, u"http://127.0.0.1:9000");
  EXPECT_EQ(config.productPage, u"http://127.0.0.1:9000/draw");
  EXPECT_EQ(config.customerServicePage, defaults.customerServicePage);
  EXPECT_EQ(LoadUpdateConfig(u"DraftixHome", loopback).productPage,
            LoadUpdateConfig(u"DraftixHome", none).productPage);
}

// Only http and https, in any letter case, count. The address needs a host and a port from 1 to
// 65535 when one is given, and spaces, quotes or newlines reject it.
TEST(UpdateConfig, OnlyWebAddressesArePages) {
  for (const char16_t* page : {u"http://www.draftix.example/service/", u"https://h",
                               u"HTTPS://h:8443/x?y=1", u"http://127.0.0.1:9000/draw"}) {
    EXPECT_TRUE(IsWebAddress(page))
        << std::string(page, page + std::char_traits<char16_t>::length(page));
  }
  for (const char16_t* other :
       {u"", u"C:\\Windows\\notepad.exe", u"file:///C:/x.exe", u"ftp://h/x", u"http://",
        u"http:///x", u"https://h:0", u"http://h:99999", u"http://h/a b", u"http://h/\"x",
        u"javascript:alert(1)", u"\\\\server\\share\\x.exe", u"http://h\n"}) {
    EXPECT_FALSE(IsWebAddress(other))
        << std::string(other, other + std::char_traits<char16_t>::length(other));
  }
}

}  // namespace
}  // namespace update
