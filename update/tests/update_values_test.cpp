#include "update_values.h"

#include <gtest/gtest.h>

#include <string>

#include "number_text.h"
#include "product_table.h"
#include "update_config.h"

namespace update {
namespace {

// A command line as the host writes it, with one value replaceable per test.
std::u16string HostCommandLine(std::u16string notes = u"line 1$$line 2$$",
                               std::u16string cur_ver = u"2021@3.5", std::u16string rate = u"1.25",
                               std::u16string htdfr = u"0") {
  return u"CurPath=C:\\Draftix&EXEName=Draw.exe&UpdateEXEName=DrawNew.exe"
         u"&UpdateEXEDownUrl=http://127.0.0.1:8080/DraftixDraw.exe?a=b&UpdateInfo=" +
         notes + u"&ScreenRate=" + rate + u"&Htdfr=" + htdfr +
         u"&type=DraftixDraw&cmdline=-x=1 @file&CurVer=" + cur_ver +
         u"&UpdateInfoTitle=新版本&Fileposition=C:\\Work&LatestNewVer=2.0.0.1&signal";
}

TEST(UpdateCommandLine, SplitsAllFourteenMarkersAndKeepsValuesWhole) {
  UpdateValues v;
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(), &v));
  EXPECT_EQ(v.command_line, HostCommandLine());
  EXPECT_EQ(v.host_folder, u"C:\\Draftix");
  EXPECT_EQ(v.host_executable, u"Draw.exe");
  EXPECT_EQ(v.executable_after_update, u"DrawNew.exe");
  EXPECT_EQ(v.installer_url, u"http://127.0.0.1:8080/DraftixDraw.exe?a=b");
  EXPECT_EQ(v.update_notes, u"line 1$$line 2$$");
  EXPECT_DOUBLE_EQ(v.scale, 1.25);
  EXPECT_EQ(v.forced_text, u"0");
  EXPECT_FALSE(v.forced);
  EXPECT_EQ(v.product_key, u"DraftixDraw");
  EXPECT_EQ(v.host_arguments, u"-x=1 @file");
  EXPECT_EQ(v.version_name, u"2021");
  EXPECT_DOUBLE_EQ(v.version_number, 3.5);
  EXPECT_EQ(v.notes_title, u"新版本");
  EXPECT_EQ(v.work_folder, u"C:\\Work");
  EXPECT_EQ(v.newest_version, u"2.0.0.1");
}

TEST(UpdateCommandLine, CurVerSplitsAtTheFirstAt) {
  struct Case {
    std::u16string cur_ver;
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
    ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(u"n", c.cur_ver), &v));
    EXPECT_EQ(v.version_name, c.name);
    EXPECT_DOUBLE_EQ(v.version_number, c.number);
  }
}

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
    EXPECT_EQ(v.forced_text, c.htdfr);
  }
}

TEST(UpdateCommandLine, RejectsMissingOrReorderedMarkers) {
  std::u16string good = HostCommandLine();
  auto without = [&](std::u16string_view marker) {
    std::u16string text = good;
    text.erase(text.find(marker), marker.size());
    return text;
  };
  std::u16string swapped = good;  // &type= moved before &Htdfr=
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
    v.host_folder = u"unchanged";
    EXPECT_FALSE(ParseUpdateCommandLine(text, &v)) << std::string(text.begin(), text.end());
    EXPECT_EQ(v.host_folder, u"unchanged");
  }
}

TEST(UpdateCommandLine, BuildIsTheInverseOfParse) {
  UpdateValues v;
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(), &v));
  EXPECT_EQ(BuildUpdateCommandLine(v, u"1.25", u"2021@3.5"), HostCommandLine());
}

TEST(UpdateCommandLine, DescriptionIsNeededUnlessAllFourValuesAreGiven) {
  UpdateValues v;
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(), &v));
  EXPECT_FALSE(NeedsUpdateDescription(v));
  for (std::u16string UpdateValues::*field :
       {&UpdateValues::update_notes, &UpdateValues::forced_text, &UpdateValues::notes_title,
        &UpdateValues::installer_url}) {
    UpdateValues missing = v;
    (missing.*field).clear();
    EXPECT_TRUE(NeedsUpdateDescription(missing));
  }
}

TEST(UpdateCommandLine, PathsFollowTheProductTable) {
  UpdateValues v;
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(), &v));
  EXPECT_EQ(UpdateDescriptionPath(v), u"C:\\Work\\UDX_DRAW.xml");
  EXPECT_EQ(InstallerPath(v), u"C:\\Work\\DraftixDraw.exe");
  EXPECT_EQ(ErrorFilePath(v), u"C:\\Work\\UpdateError.ini");
  EXPECT_EQ(HostProgramPath(v, v.executable_after_update), u"C:\\Draftix//DrawNew.exe");
  EXPECT_EQ(InstallerParameters(v), u"/S /D=C:\\Draftix");
  v.product_key = u"draftixdraw";  // lookup is case-sensitive
  EXPECT_EQ(UpdateDescriptionPath(v), u"C:\\Work");
  EXPECT_EQ(InstallerPath(v), u"C:\\Work\\");
}

TEST(UpdateCommandLine, NoAutoUpdateSwitchAnywhere) {
  UpdateValues v;
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine(), &v));
  EXPECT_FALSE(HasNoAutoUpdateSwitch(v));
  ASSERT_TRUE(ParseUpdateCommandLine(HostCommandLine() + u" NOAUTOAUPDATE", &v));
  EXPECT_TRUE(HasNoAutoUpdateSwitch(v));
}

TEST(UsableScale, FallsBackToOneOutsideSaneBounds) {
  EXPECT_DOUBLE_EQ(UsableScale(1.5), 1.5);
  EXPECT_DOUBLE_EQ(UsableScale(0.5), 0.5);
  for (double bad : {0.0, -1.0, 0.49, 8.5, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_DOUBLE_EQ(UsableScale(bad), 1.0) << bad;
  }
}

TEST(ProductTable, SevenProductsExactKeys) {
  const ProductRow* view = FindProduct(u"DraftixView");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->installer_file, u"DraftixViewer.exe");
  EXPECT_EQ(view->description_file, u"\\UDX_VIEW.xml");
  EXPECT_EQ(view->window_title, u"DraftixView升级程序");
  EXPECT_EQ(view->report_code, u"1");
  EXPECT_EQ(FindProduct(u"Rapidraft")->installer_file, u"RapidraftSetup.exe");
  EXPECT_EQ(FindProduct(u"Sketchbolt")->report_code, u"11");
  EXPECT_EQ(FindProduct(u"DraftixView "), nullptr);
  EXPECT_EQ(FindProduct(u""), nullptr);
}

TEST(UpdateConfig, EnvironmentOverridesDefaults) {
  auto none = [](std::u16string_view) { return std::optional<std::u16string>(); };
  UpdateConfig defaults = LoadUpdateConfig(u"DraftixDraw", none);
  EXPECT_FALSE(defaults.report_server.empty());
  EXPECT_FALSE(defaults.product_page.empty());
  EXPECT_TRUE(LoadUpdateConfig(u"Unknown", none).product_page.empty());

  auto loopback = [](std::u16string_view name) -> std::optional<std::u16string> {
    if (name == u"DRAFTIX_UPDATE_REPORT_URL") return u"http://127.0.0.1:9000";
    if (name == u"DRAFTIX_UPDATE_PAGE_DraftixDraw") return u"http://127.0.0.1:9000/draw";
    if (name == u"DRAFTIX_UPDATE_SERVICE_URL") return u"";  // empty keeps the default
    return std::nullopt;
  };
  UpdateConfig config = LoadUpdateConfig(u"DraftixDraw", loopback);
  EXPECT_EQ(config.report_server, u"http://127.0.0.1:9000");
  EXPECT_EQ(config.product_page, u"http://127.0.0.1:9000/draw");
  EXPECT_EQ(config.customer_service_page, defaults.customer_service_page);
  EXPECT_EQ(LoadUpdateConfig(u"DraftixHome", loopback).product_page,
            LoadUpdateConfig(u"DraftixHome", none).product_page);
}

}  // namespace
}  // namespace update
