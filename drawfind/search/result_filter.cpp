/*
 * Validates the result filter's settings and tests one result's details against them.
 * ValidateFilterSettings must run first: it turns the size box text and unit into FilterLimits,
 * which PassesResultFilter then reads. The time and attribute groups are tested straight from the
 * settings. Every enabled group must pass, and a disabled group is skipped.
 */
#include "drawfind/search/result_filter.h"

#include "drawfind/volume/ntfs_control.h"

namespace drawfind {

namespace {

constexpr char16_t kTitleHint[] = u"提示";
constexpr char16_t kTitleError[] = u"错误";

FilterMessage Error(const char16_t* text) {
  return {text, kTitleError, false};
}

// Accepts only a non-empty run of ASCII digits, with no sign or spaces. The test before
// multiplying rejects any value past UINT64_MAX: v * 10 + digit fits exactly when v <= (UINT64_MAX
// - digit) / 10. On failure *value is left untouched.
bool ParseWholeNumber(const std::u16string& text, uint64_t* value) {
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    uint64_t digit = c - u'0';
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

// Compares year, then month, then day, so the test is strictly later: an equal date returns false.
bool DateAfter(const LocalDate& a, const LocalDate& b) {
  if (a.year != b.year) return a.year > b.year;
  if (a.month != b.month) return a.month > b.month;
  return a.day > b.day;
}

bool SizePasses(uint64_t size, const FilterLimits& limits) {
  switch (limits.sizeComparison) {
    case SizeComparison::kEqual:
      return size == limits.sizeLimit;
    case SizeComparison::kGreater:
      return size > limits.sizeLimit;
    case SizeComparison::kLess:
      return size < limits.sizeLimit;
    case SizeComparison::kGreaterOrEqual:
      return size >= limits.sizeLimit;
    case SizeComparison::kLessOrEqual:
      return size <= limits.sizeLimit;
  }
  return false;
}

// Any kind other than created or modified reads the accessed time. kBetween is half-open: t equal
// to time1 passes, and t equal to time2 does not.
bool TimePasses(const CFilterSettings& s, const FileDetails& details) {
  uint64_t t = s.timeKind == TimeKind::kCreated    ? details.created
               : s.timeKind == TimeKind::kModified ? details.modified
                                                   : details.accessed;
  switch (s.timeMode) {
    case TimeMode::kAfter:
      return t >= s.time1;
    case TimeMode::kBefore:
      return t < s.time1;
    case TimeMode::kBetween:
      return s.time1 <= t && t < s.time2;
  }
  return false;
}

// A hidden or system item passes when any of its own flags is checked, so a file both hidden and
// system passes with only hidden checked. An item with neither flag depends on normal alone.
bool AttributesPass(const CFilterSettings& s, uint32_t attributes) {
  bool hidden = (attributes & kFileAttributeHidden) != 0;
  bool system = (attributes & kFileAttributeSystem) != 0;
  if (hidden || system) return (hidden && s.hidden) || (system && s.system);
  return s.normal;
}

}  // namespace

FilterMessage ValidateFilterSettings(const CFilterSettings& s, size_t fileResults,
                                     FilterLimits* limits) {
  *limits = FilterLimits();
  if (s.sizeOn) {
    // Shown as an information box, not an error, when the results hold no files to compare sizes
    // against.
    if (fileResults == 0) return {u"当前结果中没有文件(非文件夹)数为0", kTitleHint, true};
    uint64_t number = 0;
    // Each unit step is a shift of 10 bits: kKilobytes is 1, so 5 kilobytes gives 5 << 10 = 5120
    // bytes. The bound UINT64_MAX >> shift rejects any number whose bits would fall off the top.
    int shift = static_cast<int>(s.sizeUnit) * 10;
    if (!ParseWholeNumber(s.sizeNumber, &number) || number > (UINT64_MAX >> shift)) {
      return Error(u"指定的文件大小数无效");
    }
    limits->sizeLimit = number << shift;
    limits->sizeComparison = s.sizeComparison;
    // At zero, less-than could match nothing and is refused, and less-or-equal can only mean
    // equal, so it is stored as kEqual.
    if (limits->sizeLimit == 0) {
      if (s.sizeComparison == SizeComparison::kLess) return Error(u"不存在小于0的文件");
      if (s.sizeComparison == SizeComparison::kLessOrEqual) {
        limits->sizeComparison = SizeComparison::kEqual;
      }
    }
  }
  // Dates are compared, not times, so a first date of today is accepted. The before mode skips
  // both checks.
  if (s.timeOn && s.timeMode != TimeMode::kBefore) {
    if (DateAfter(s.date1, s.today)) return Error(u"指定了一个未来时间！");
    if (s.timeMode == TimeMode::kBetween && s.time2 < s.time1) {
      return Error(u"指定的时间区间不合法！");
    }
  }
  // With the attribute group on and no box checked, no item could pass.
  if (s.attributesOn && !s.normal && !s.hidden && !s.system) {
    return Error(u"必须指定一个过滤属性！");
  }
  // A default message has null text, which callers read as valid settings.
  return {};
}

bool PassesResultFilter(const CFilterSettings& settings, const FilterLimits& limits,
                        const FileDetails& details) {
  if (settings.sizeOn && !SizePasses(details.size, limits)) return false;
  if (settings.timeOn && !TimePasses(settings, details)) return false;
  if (settings.attributesOn && !AttributesPass(settings, details.attributes)) return false;
  return true;
}

}  // namespace drawfind
