// The result filter: size, time and attribute groups applied on request to the current results.
// The window reads its controls into CFilterSettings; validation and filtering are here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "drawfind/search/file_details.h"

namespace drawfind {

enum class SizeComparison : int { kEqual, kGreater, kLess, kGreaterOrEqual, kLessOrEqual };
enum class SizeUnit : int { kBytes, kKilobytes, kMegabytes, kGigabytes };
enum class TimeKind : int { kCreated, kModified, kAccessed };
enum class TimeMode : int { kAfter, kBefore, kBetween };

// A calendar date in local time.
struct LocalDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

struct CFilterSettings {
  bool sizeOn = false;
  SizeComparison sizeComparison = SizeComparison::kEqual;
  std::u16string sizeNumber;  // the text of the number box
  SizeUnit sizeUnit = SizeUnit::kBytes;

  bool timeOn = false;
  TimeKind timeKind = TimeKind::kCreated;
  TimeMode timeMode = TimeMode::kAfter;
  uint64_t time1 = 0;  // UTC file times of the two pickers
  uint64_t time2 = 0;
  LocalDate date1;  // local date of the first picker and today, for the future-date check
  LocalDate today;

  bool attributesOn = false;
  bool normal = false;
  bool hidden = false;
  bool system = false;

  bool AnyGroupOn() const { return sizeOn || timeOn || attributesOn; }
};

// A message box the window shows; no text when the settings are valid.
struct FilterMessage {
  const char16_t* text = nullptr;
  const char16_t* title = nullptr;
  bool information = false;  // information icon, else error icon
};

// What validation leaves for the filter: the size limit in bytes and the comparison to use.
struct FilterLimits {
  uint64_t sizeLimit = 0;
  SizeComparison sizeComparison = SizeComparison::kEqual;
};

// Checks the settings in the order the person sees the messages; `fileResults` is the count of
// file results. A number that does not fit 64 bits once scaled by its unit counts as invalid.
FilterMessage ValidateFilterSettings(const CFilterSettings& settings, size_t fileResults,
                                     FilterLimits* limits);

// The filter test of one result's details; every enabled group must pass.
bool PassesResultFilter(const CFilterSettings& settings, const FilterLimits& limits,
                        const FileDetails& details);

}  // namespace drawfind
