/*
 * Tests the result filter at three levels. ValidateFilterSettings picks the first message in a
 * fixed order and turns the size text into a byte limit. PassesResultFilter judges one result's
 * details for the size, time and attribute groups. The fixture drives CSearch::ApplyResultFilter
 * over a fake volume whose device serves the details. The fixture's tests also check the filtered
 * state: while it lasts, searches do nothing, until LeaveFilteredState ends it.
 */
#include "drawfind/search/result_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "drawfind/search/search.h"
#include "drawfind/testing/fake_volume.h"
#include "drawfind/volume/ntfs_control.h"

namespace drawfind {
namespace {

// Keeps the last status text and item count the search reported, so the tests can compare them
// with the filtered list.
class NullView : public CSearchView {
 public:
  void ShowStatus(const std::u16string& text) override { status = text; }
  void SetItemCount(size_t count) override { itemCount = count; }
  std::u16string status;
  size_t itemCount = 0;
};

// One day is 86400 seconds of ten million 100-nanosecond file time units each.
constexpr uint64_t kDay = 864000000000ull;  // file time units per day
constexpr uint32_t kHidden = kFileAttributeHidden, kSystem = kFileAttributeSystem;

CFilterSettings SizeSettings(SizeComparison comparison, const std::u16string& number,
                             SizeUnit unit) {
  CFilterSettings s;
  s.sizeOn = true;
  s.sizeComparison = comparison;
  s.sizeNumber = number;
  s.sizeUnit = unit;
  return s;
}

// The rows are checked one group after another. A size setting with no file results gives an
// information box rather than an error. A number of 17179869184 gigabytes is 2^34 × 2^30 = 2^64
// bytes, one past the 64-bit range. Less than 0 is refused, while less or equal 0 is valid. A date
// after today counts as future for "after" and "between", but "before tomorrow" is fine. Reversed
// times are refused, while equal ends are allowed.
TEST(ResultFilterValidation, MessagesInOrder) {
  const LocalDate today{2026, 12, 12};
  auto time = [&](TimeMode mode, LocalDate date1, uint64_t t1, uint64_t t2) {
    CFilterSettings s;
    s.timeOn = true;
    s.timeMode = mode;
    s.date1 = date1;
    s.today = today;
    s.time1 = t1;
    s.time2 = t2;
    return s;
  };
  // The attribute group is on but no box is checked, which is its own error.
  CFilterSettings noAttributes;
  noAttributes.attributesOn = true;
  // Both groups are invalid here; the size error must win, which fixes the order of the checks.
  CFilterSettings everything = SizeSettings(SizeComparison::kLess, u"0", SizeUnit::kBytes);
  everything.attributesOn = true;  // the size message comes before the attribute one
  struct Case {
    const char* what;
    CFilterSettings settings;
    size_t fileResults;
    const char16_t* text;  // nullptr: valid
    const char16_t* title;
  } cases[] = {
      {"no group", CFilterSettings(), 0, nullptr, nullptr},
      {"size without files", SizeSettings(SizeComparison::kEqual, u"10", SizeUnit::kBytes), 0,
       u"当前结果中没有文件(非文件夹)数为0", u"提示"},
      {"size empty", SizeSettings(SizeComparison::kEqual, u"", SizeUnit::kBytes), 3,
       u"指定的文件大小数无效", u"错误"},
      {"size not a number", SizeSettings(SizeComparison::kEqual, u"1.5", SizeUnit::kKilobytes), 3,
       u"指定的文件大小数无效", u"错误"},
      {"size negative", SizeSettings(SizeComparison::kEqual, u"-1", SizeUnit::kBytes), 3,
       u"指定的文件大小数无效", u"错误"},
      {"size beyond 64 bits",
       SizeSettings(SizeComparison::kEqual, u"18446744073709551616", SizeUnit::kBytes), 3,
       u"指定的文件大小数无效", u"错误"},
      {"size overflows by its unit",
       SizeSettings(SizeComparison::kEqual, u"17179869184", SizeUnit::kGigabytes), 3,
       u"指定的文件大小数无效", u"错误"},
      {"less than 0", SizeSettings(SizeComparison::kLess, u"0", SizeUnit::kMegabytes), 3,
       u"不存在小于0的文件", u"错误"},
      {"less or equal 0", SizeSettings(SizeComparison::kLessOrEqual, u"0", SizeUnit::kBytes), 3,
       nullptr, nullptr},
      {"size and attributes", everything, 3, u"不存在小于0的文件", u"错误"},
      {"after tomorrow", time(TimeMode::kAfter, {2026, 12, 13}, 0, 0), 0, u"指定了一个未来时间！",
       u"错误"},
      {"after next year", time(TimeMode::kAfter, {2027, 1, 1}, 0, 0), 0, u"指定了一个未来时间！",
       u"错误"},
      {"after today", time(TimeMode::kAfter, today, 0, 0), 0, nullptr, nullptr},
      {"before tomorrow", time(TimeMode::kBefore, {2026, 12, 13}, 0, 0), 0, nullptr, nullptr},
      {"between from the future", time(TimeMode::kBetween, {2026, 12, 20}, 5, 9), 0,
       u"指定了一个未来时间！", u"错误"},
      {"between reversed", time(TimeMode::kBetween, {2026, 1, 1}, 9, 5), 0,
       u"指定的时间区间不合法！", u"错误"},
      {"between equal ends", time(TimeMode::kBetween, {2026, 1, 1}, 5, 5), 0, nullptr, nullptr},
      {"no attribute", noAttributes, 0, u"必须指定一个过滤属性！", u"错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilterLimits limits;
    // A valid setting returns a message with no text; limits receives the scaled size and the
    // comparison actually used.
    FilterMessage m = ValidateFilterSettings(c.settings, c.fileResults, &limits);
    if (!c.text) {
      EXPECT_EQ(m.text, nullptr);
      continue;
    }
    ASSERT_NE(m.text, nullptr);
    EXPECT_EQ(std::u16string(m.text), c.text);
    EXPECT_EQ(std::u16string(m.title), c.title);
    // The information flag is set exactly for the information box.
    EXPECT_EQ(m.information, std::u16string(c.title) == u"提示");
  }
}

// The unit multiplies the number by powers of 1024: 3 KB gives 3 × 1024 = 3072, and 2 MB gives 2
// << 20. "≤ 0 KB" turns into "= 0" with limit 0, since no size is below zero. The largest 64-bit
// number of bytes is accepted unchanged.
TEST(ResultFilterValidation, LimitIsScaledByTheUnit) {
  struct Case {
    std::u16string number;
    SizeUnit unit;
    SizeComparison comparison;
    uint64_t limit;
    SizeComparison used;
  } cases[] = {
      {u"7", SizeUnit::kBytes, SizeComparison::kGreater, 7, SizeComparison::kGreater},
      {u"3", SizeUnit::kKilobytes, SizeComparison::kEqual, 3072, SizeComparison::kEqual},
      {u"2", SizeUnit::kMegabytes, SizeComparison::kLess, 2u << 20, SizeComparison::kLess},
      {u"5", SizeUnit::kGigabytes, SizeComparison::kGreaterOrEqual, 5ull << 30,
       SizeComparison::kGreaterOrEqual},
      {u"0", SizeUnit::kKilobytes, SizeComparison::kLessOrEqual, 0, SizeComparison::kEqual},
      {u"18446744073709551615", SizeUnit::kBytes, SizeComparison::kEqual, UINT64_MAX,
       SizeComparison::kEqual},
  };
  for (const Case& c : cases) {
    FilterLimits limits;
    EXPECT_EQ(ValidateFilterSettings(SizeSettings(c.comparison, c.number, c.unit), 1, &limits).text,
              nullptr);
    EXPECT_EQ(limits.sizeLimit, c.limit);
    EXPECT_EQ(limits.sizeComparison, c.used);
  }
}

// The result is 2048 bytes, created at day 100, modified at day 200 and accessed at day 300.
// "After" includes the same instant and "before" excludes it. "Between" includes its start and
// excludes its end, so 150..200 misses day 200.
TEST(ResultFilterTest, GroupsOfOneResult) {
  FileDetails d;
  d.created = 100 * kDay;
  d.modified = 200 * kDay;
  d.accessed = 300 * kDay;
  d.size = 2048;
  auto size = [](SizeComparison comparison, const char16_t* number) {
    return SizeSettings(comparison, number, SizeUnit::kBytes);
  };
  auto time = [](TimeKind kind, TimeMode mode, uint64_t t1, uint64_t t2) {
    CFilterSettings s;
    s.timeOn = true;
    s.timeKind = kind;
    s.timeMode = mode;
    s.time1 = t1;
    s.time2 = t2;
    return s;
  };
  struct Case {
    const char* what;
    CFilterSettings settings;
    uint32_t attributes;
    bool passes;
  } cases[] = {
      {"size equal", size(SizeComparison::kEqual, u"2048"), 0, true},
      {"size equal other", size(SizeComparison::kEqual, u"2047"), 0, false},
      {"size greater", size(SizeComparison::kGreater, u"2048"), 0, false},
      {"size greater or equal", size(SizeComparison::kGreaterOrEqual, u"2048"), 0, true},
      {"size less", size(SizeComparison::kLess, u"2049"), 0, true},
      {"size less or equal", size(SizeComparison::kLessOrEqual, u"2047"), 0, false},
      {"created after, same instant", time(TimeKind::kCreated, TimeMode::kAfter, 100 * kDay, 0), 0,
       true},
      {"created before, same instant", time(TimeKind::kCreated, TimeMode::kBefore, 100 * kDay, 0),
       0, false},
      {"modified between", time(TimeKind::kModified, TimeMode::kBetween, 200 * kDay, 201 * kDay), 0,
       true},
      {"modified between, end excluded",
       time(TimeKind::kModified, TimeMode::kBetween, 150 * kDay, 200 * kDay), 0, false},
      {"accessed after", time(TimeKind::kAccessed, TimeMode::kAfter, 250 * kDay, 0), 0, true},
      {"accessed before", time(TimeKind::kAccessed, TimeMode::kBefore, 250 * kDay, 0), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilterLimits limits;
    ASSERT_EQ(ValidateFilterSettings(c.settings, 1, &limits).text, nullptr);
    d.attributes = c.attributes;
    EXPECT_EQ(PassesResultFilter(c.settings, limits, d), c.passes);
  }
}

// "Normal" passes a file with neither the hidden nor the system bit (archive, read-only). A
// checked hidden or system box passes any file carrying that bit, even alongside the other, and an
// archive-only file fails both.
TEST(ResultFilterTest, AttributeGroup) {
  struct Case {
    bool normal, hidden, system;
    uint32_t attributes;
    bool passes;
  } cases[] = {
      {true, false, false, kFileAttributeArchive, true},
      {true, false, false, kFileAttributeReadonly, true},
      {true, false, false, kHidden, false},
      {false, true, false, kHidden, true},
      {false, true, false, kSystem, false},
      {false, false, true, kHidden | kSystem, true},
      {false, true, false, kHidden | kSystem, true},
      {false, true, true, kFileAttributeArchive, false},
  };
  for (const Case& c : cases) {
    CFilterSettings s;
    s.attributesOn = true;
    s.normal = c.normal;
    s.hidden = c.hidden;
    s.system = c.system;
    FileDetails d;
    d.attributes = c.attributes;
    EXPECT_EQ(PassesResultFilter(s, FilterLimits(), d), c.passes)
        << c.normal << c.hidden << c.system << " " << c.attributes;
  }
}

// D: (hidden and system, as NTFS roots are) with folders Work and Hidden, files in them; details
// served by the fake device.
class ApplyFilterTest : public ::testing::Test {
 protected:
  // Builds volume D with root record 5 and links and sorts the records. Setting ready is needed
  // because ApplyResultFilter runs only on a ready database. The single directory row is the
  // checked volume row including subfolders, so every record passes the directory filter.
  ApplyFilterTest() : m_database(&m_ui), m_search(&m_database, &m_view) {
    auto device = std::make_unique<test::CFakeVolume>();
    m_device = device.get();
    m_database.OpenVolume(u'D', std::move(device));
    m_database.exts().BuildFromScratch();
    m_database.AddVolumeRoot(3);
    // The root gets hidden and system attributes, which keeps "D:" out of the normal-attribute
    // results.
    m_device->details[5] = {kDay, kDay, kDay, kFileAttributeDirectory | kHidden | kSystem, 0};
    Add(0x20, 5, u"Work", kFileAttributeDirectory, 10 * kDay, 0);
    Add(0x21, 5, u"Hidden", kFileAttributeDirectory | kHidden, 20 * kDay, 0);
    Add(0x30, 0x20, u"a.dwg", kFileAttributeArchive, 10 * kDay, 0);
    Add(0x31, 0x20, u"b.dwg", kFileAttributeArchive, 20 * kDay, 5000);
    Add(0x32, 0x21, u"c.dwg", kHidden, 30 * kDay, 100000);
    Add(0x33, 0x21, u"d.dwg", kSystem, 40 * kDay, 1024);
    m_database.Link();
    m_database.Sort();
    m_database.ready = true;
    m_search.SetDirectoryRows({{true, MakeKey(3, 5), true}}, 1);
  }
  void Add(uint32_t n, uint32_t parent, const std::u16string& name, uint32_t attributes,
           uint64_t created, uint64_t size) {
    // The device answers with one time for created, modified and accessed, so any time kind gives
    // the same result here.
    m_device->details[n] = {created, created, created, attributes, size};
    m_database.AddScannedRecord(3, n, parent, attributes, name.data(), name.size());
  }
  // Lists the result names in row order, folders before files, naming each record by its kind.
  std::vector<std::u16string> Results() {
    std::vector<std::u16string> out;
    for (size_t r = 0; r < m_search.ResultCount(); ++r) {
      bool folder;
      uint8_t* record = m_search.ResultAt(r, &folder);
      out.push_back(folder ? m_database.FolderName(record) : m_database.FileName(record));
    }
    return out;
  }
  using Names = std::vector<std::u16string>;
  CSilentInterface m_ui;
  CDatabase m_database;
  test::CFakeVolume* m_device;
  NullView m_view;
  CSearch m_search;
};

// Each case first leaves the filtered state, because the previous case's filtering turned the
// ready flag off and Search would otherwise do nothing. "?*" matches every nonempty name. "Created
// between" days 20 and 40 keeps Hidden, b.dwg and c.dwg, and drops d.dwg at day 40 because the end
// is excluded. The size cases drop every folder, and "≥ 1 KB" keeps d.dwg at exactly 1024 bytes.
TEST_F(ApplyFilterTest, KeepsPassingResultsInOrder) {
  CFilterSettings attributes;
  attributes.attributesOn = true;
  attributes.normal = true;
  CFilterSettings hiddenOrSystem = attributes;
  hiddenOrSystem.normal = false;
  hiddenOrSystem.hidden = hiddenOrSystem.system = true;
  CFilterSettings created;
  created.timeOn = true;
  created.timeMode = TimeMode::kBetween;
  created.time1 = 20 * kDay;
  created.time2 = 40 * kDay;
  // date1 lies before today, so the future-time check passes.
  created.date1 = {1601, 1, 21};
  created.today = {2026, 12, 12};
  struct Case {
    const char* what;
    CFilterSettings settings;
    Names expected;
  } cases[] = {
      {"normal attributes", attributes, {u"Work", u"a.dwg", u"b.dwg"}},
      {"hidden or system", hiddenOrSystem, {u"D:", u"Hidden", u"c.dwg", u"d.dwg"}},
      {"created between", created, {u"Hidden", u"b.dwg", u"c.dwg"}},
      {"size drops folders",
       SizeSettings(SizeComparison::kGreaterOrEqual, u"1", SizeUnit::kKilobytes),
       {u"b.dwg", u"c.dwg", u"d.dwg"}},
      {"empty files only",
       SizeSettings(SizeComparison::kLessOrEqual, u"0", SizeUnit::kKilobytes),
       {u"a.dwg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_search.LeaveFilteredState();
    ASSERT_TRUE(m_search.Search(u"?*", u"", true));
    ASSERT_EQ(Results(),
              (Names{u"D:", u"Hidden", u"Work", u"a.dwg", u"b.dwg", u"c.dwg", u"d.dwg"}));
    FilterMessage message;
    EXPECT_TRUE(m_search.ApplyResultFilter(c.settings, &message));
    EXPECT_EQ(message.text, nullptr);
    EXPECT_EQ(Results(), c.expected);
    EXPECT_EQ(m_view.itemCount, c.expected.size());
    // The status reports the count left after filtering.
    EXPECT_EQ(m_view.status, DecimalText(c.expected.size()) + u" 个结果!");
  }
}

// The second filter works on the already filtered list: it drops the folders D: and Hidden and
// keeps c.dwg (100000 bytes). A failing validation returns false and leaves the list alone.
TEST_F(ApplyFilterTest, FilteredStateStopsSearchingUntilLeft) {
  ASSERT_TRUE(m_search.Search(u"?*", u"", true));
  CFilterSettings hidden;
  hidden.attributesOn = true;
  hidden.hidden = true;
  FilterMessage message;
  ASSERT_TRUE(m_search.ApplyResultFilter(hidden, &message));
  EXPECT_TRUE(m_search.resultsFiltered());
  EXPECT_EQ(Results(), (Names{u"D:", u"Hidden", u"c.dwg"}));
  // A new search does nothing while filtered; filtering again narrows the filtered list.
  EXPECT_FALSE(m_search.Search(u"a", u"", true));
  CFilterSettings bigFiles = SizeSettings(SizeComparison::kGreater, u"0", SizeUnit::kBytes);
  ASSERT_TRUE(m_search.ApplyResultFilter(bigFiles, &message));
  EXPECT_EQ(Results(), (Names{u"c.dwg"}));
  // An invalid setting leaves the results as they were and says why.
  CFilterSettings less0 = SizeSettings(SizeComparison::kLess, u"0", SizeUnit::kBytes);
  EXPECT_FALSE(m_search.ApplyResultFilter(less0, &message));
  EXPECT_EQ(std::u16string(message.text), u"不存在小于0的文件");
  EXPECT_EQ(Results(), (Names{u"c.dwg"}));
  m_search.LeaveFilteredState();
  EXPECT_FALSE(m_search.resultsFiltered());
  EXPECT_TRUE(m_search.Search(u"a", u"", true));
  EXPECT_EQ(Results(), (Names{u"a.dwg"}));
}

// With no group on, the call returns false without a message. With the database not ready and the
// results not filtered, it refuses too and all 7 results stay.
TEST_F(ApplyFilterTest, DoesNothingBeforeReadyOrWithoutGroups) {
  ASSERT_TRUE(m_search.Search(u"?*", u"", true));
  FilterMessage message;
  EXPECT_FALSE(m_search.ApplyResultFilter(CFilterSettings(), &message));
  EXPECT_EQ(message.text, nullptr);
  m_database.ready = false;
  CFilterSettings normal;
  normal.attributesOn = true;
  normal.normal = true;
  EXPECT_FALSE(m_search.ApplyResultFilter(normal, &message));
  EXPECT_EQ(m_search.ResultCount(), 7u);
}

TEST_F(ApplyFilterTest, UnreadableRecordHasNoDetails) {
  // c.dwg's record is no longer in use: the device answers with the record below it (b.dwg's,
  // 5000 bytes), which must not be taken for c.dwg's. So c.dwg has no details: its size is 0.
  m_device->details.erase(0x32);
  // The extension text limits the results to files with the dwg extension, so no folder appears.
  ASSERT_TRUE(m_search.Search(u"?*", u"dwg", true));
  FilterMessage message;
  ASSERT_TRUE(m_search.ApplyResultFilter(
      SizeSettings(SizeComparison::kLessOrEqual, u"0", SizeUnit::kBytes), &message));
  EXPECT_EQ(Results(), (Names{u"a.dwg", u"c.dwg"}));
}

}  // namespace
}  // namespace drawfind
