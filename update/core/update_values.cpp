/*
 * Turns the host's command line into UpdateValues by finding fourteen markers in a fixed order and
 * taking the text between each marker and the next as one of thirteen values.
 * BuildUpdateCommandLine writes those values back behind the same markers, so kMarkers is the
 * single order both directions depend on. The remaining functions read a parsed UpdateValues: they
 * test which values are missing or present, and they join workFolder or hostFolder with file names
 * found in the product table through productKey.
 */
#include "update/core/update_values.h"

#include <array>
#include <cmath>

#include "shared/base/path_check.h"
#include "update/core/number_text.h"
#include "update/core/product_table.h"

namespace update {

namespace {

// The fourteenth marker carries no value of its own; it only ends the thirteenth, and nothing
// after it is read.
constexpr std::array<std::u16string_view, 14> kMarkers = {
    u"CurPath=",       u"&EXEName=",    u"&UpdateEXEName=",   u"&UpdateEXEDownUrl=",
    u"&UpdateInfo=",   u"&ScreenRate=", u"&Htdfr=",           u"&type=",
    u"&cmdline=",      u"&CurVer=",     u"&UpdateInfoTitle=", u"&Fileposition=",
    u"&LatestNewVer=", u"&signal"};

}  // namespace

bool ParseUpdateCommandLine(std::u16string_view commandLine, UpdateValues* values) {
  std::array<size_t, kMarkers.size()> at{};
  for (size_t i = 0; i < kMarkers.size(); ++i) {
    // The first occurrence of each marker counts; each must follow the previous one.
    at[i] = commandLine.find(kMarkers[i]);
    if (at[i] == std::u16string_view::npos) return false;
    // A marker must start at or after the end of the one before, so overlapping or reversed
    // markers are rejected. For example, with "CurPath=" at 0 (8 characters), "&EXEName=" must be
    // found at 8 or later.
    if (i > 0 && at[i] < at[i - 1] + kMarkers[i - 1].size()) return false;
  }
  std::array<std::u16string, 13> raw;
  for (size_t i = 0; i < raw.size(); ++i) {
    size_t begin = at[i] + kMarkers[i].size();
    // The check above guarantees at[i + 1] >= begin, so the length cannot wrap around; an empty
    // value gives an empty string.
    raw[i] = std::u16string(commandLine.substr(begin, at[i + 1] - begin));
  }

  UpdateValues parsed;
  parsed.commandLine = std::u16string(commandLine);
  parsed.hostFolder = raw[0];
  parsed.hostExecutable = raw[1];
  parsed.executableAfterUpdate = raw[2];
  parsed.installerUrl = raw[3];
  parsed.updateNotes = raw[4];
  parsed.scale = ParseLeadingDecimal(raw[5]);
  parsed.forcedText = raw[6];
  // Only the leading integer decides the flag: "0" gives false, while "1" or "2x" give true. The
  // text itself is kept in forcedText so it can be written back unchanged.
  parsed.forced = ParseLeadingInteger(raw[6]) != 0;
  parsed.productKey = raw[7];
  parsed.hostArguments = raw[8];
  const std::u16string& curVer = raw[9];
  size_t atSign = curVer.find(u'@');
  if (atSign == std::u16string::npos) {
    parsed.versionNumber = ParseLeadingDecimal(curVer);
  } else {
    parsed.versionName = curVer.substr(0, atSign);
    parsed.versionNumber = ParseLeadingDecimal(std::u16string_view(curVer).substr(atSign + 1));
  }
  parsed.notesTitle = raw[10];
  parsed.workFolder = raw[11];
  parsed.newestVersion = raw[12];
  *values = std::move(parsed);
  return true;
}

std::u16string BuildUpdateCommandLine(const UpdateValues& v, std::u16string_view screenRate,
                                      std::u16string_view curVer) {
  // The order of the first thirteen markers.
  const std::u16string_view raw[13] = {v.hostFolder,   v.hostExecutable, v.executableAfterUpdate,
                                       v.installerUrl, v.updateNotes,    screenRate,
                                       v.forcedText,   v.productKey,     v.hostArguments,
                                       curVer,         v.notesTitle,     v.workFolder,
                                       v.newestVersion};
  std::u16string text;
  // Values are appended right behind their markers without escaping, in the same order the parser
  // reads them.
  for (size_t i = 0; i < 13; ++i) {
    text += kMarkers[i];
    text += raw[i];
  }
  text += kMarkers.back();
  return text;
}

double UsableScale(double scale) {
  // Beyond these bounds the 560 x 420 window is unusable or its pixel sizes overflow.
  if (!std::isfinite(scale) || scale < 0.5 || scale > 8.0) return 1.0;
  return scale;
}

bool NeedsUpdateDescription(const UpdateValues& values) {
  return values.updateNotes.empty() || values.forcedText.empty() || values.notesTitle.empty() ||
         values.installerUrl.empty();
}

std::u16string UpdateDescriptionPath(const UpdateValues& values) {
  // A key missing from the product table leaves the path as the work folder alone.
  const ProductRow* row = FindProduct(values.productKey);
  std::u16string path = values.workFolder;
  if (row) path += row->descriptionFile;
  return path;
}

bool HasNoAutoUpdateSwitch(const UpdateValues& values) {
  return values.commandLine.find(u"NOAUTOAUPDATE") != std::u16string::npos;
}

std::u16string InstallerPath(const UpdateValues& values) {
  const ProductRow* row = FindProduct(values.productKey);
  std::u16string path = values.workFolder + u"\\";
  if (row) path += row->installerFile;
  return path;
}

std::u16string ErrorFilePath(const UpdateValues& values) {
  return values.workFolder + u"\\UpdateError.ini";
}

std::u16string HostProgramPath(const UpdateValues& values, std::u16string_view executable) {
  // An executable name rejected by base::IsSafeName yields an empty path rather than a path into
  // another folder.
  if (!base::IsSafeName(executable)) return u"";
  return values.hostFolder + u"//" + std::u16string(executable);
}

std::u16string InstallerParameters(const UpdateValues& values) {
  return u"/S /D=" + values.hostFolder;
}

}  // namespace update
