#include "update_values.h"

#include <array>
#include <cmath>

#include "number_text.h"
#include "product_table.h"

namespace update {

namespace {

constexpr std::array<std::u16string_view, 14> kMarkers = {
    u"CurPath=",       u"&EXEName=",    u"&UpdateEXEName=",   u"&UpdateEXEDownUrl=",
    u"&UpdateInfo=",   u"&ScreenRate=", u"&Htdfr=",           u"&type=",
    u"&cmdline=",      u"&CurVer=",     u"&UpdateInfoTitle=", u"&Fileposition=",
    u"&LatestNewVer=", u"&signal"};

}  // namespace

bool ParseUpdateCommandLine(std::u16string_view command_line, UpdateValues* values) {
  std::array<size_t, kMarkers.size()> at{};
  for (size_t i = 0; i < kMarkers.size(); ++i) {
    // The first occurrence of each marker counts; each must follow the previous one.
    at[i] = command_line.find(kMarkers[i]);
    if (at[i] == std::u16string_view::npos) return false;
    if (i > 0 && at[i] < at[i - 1] + kMarkers[i - 1].size()) return false;
  }
  std::array<std::u16string, 13> raw;
  for (size_t i = 0; i < raw.size(); ++i) {
    size_t begin = at[i] + kMarkers[i].size();
    raw[i] = std::u16string(command_line.substr(begin, at[i + 1] - begin));
  }

  UpdateValues parsed;
  parsed.command_line = std::u16string(command_line);
  parsed.host_folder = raw[0];
  parsed.host_executable = raw[1];
  parsed.executable_after_update = raw[2];
  parsed.installer_url = raw[3];
  parsed.update_notes = raw[4];
  parsed.scale = ParseLeadingDecimal(raw[5]);
  parsed.forced_text = raw[6];
  parsed.forced = ParseLeadingInteger(raw[6]) != 0;
  parsed.product_key = raw[7];
  parsed.host_arguments = raw[8];
  const std::u16string& cur_ver = raw[9];
  size_t at_sign = cur_ver.find(u'@');
  if (at_sign == std::u16string::npos) {
    parsed.version_number = ParseLeadingDecimal(cur_ver);
  } else {
    parsed.version_name = cur_ver.substr(0, at_sign);
    parsed.version_number = ParseLeadingDecimal(std::u16string_view(cur_ver).substr(at_sign + 1));
  }
  parsed.notes_title = raw[10];
  parsed.work_folder = raw[11];
  parsed.newest_version = raw[12];
  *values = std::move(parsed);
  return true;
}

std::u16string BuildUpdateCommandLine(const UpdateValues& v, std::u16string_view screen_rate,
                                      std::u16string_view cur_ver) {
  // The order of the first thirteen markers.
  const std::u16string_view raw[13] = {
      v.host_folder,   v.host_executable, v.executable_after_update,
      v.installer_url, v.update_notes,    screen_rate,
      v.forced_text,   v.product_key,     v.host_arguments,
      cur_ver,         v.notes_title,     v.work_folder,
      v.newest_version};
  std::u16string text;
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
  return values.update_notes.empty() || values.forced_text.empty() || values.notes_title.empty() ||
         values.installer_url.empty();
}

std::u16string UpdateDescriptionPath(const UpdateValues& values) {
  const ProductRow* row = FindProduct(values.product_key);
  std::u16string path = values.work_folder;
  if (row) path += row->description_file;
  return path;
}

bool HasNoAutoUpdateSwitch(const UpdateValues& values) {
  return values.command_line.find(u"NOAUTOAUPDATE") != std::u16string::npos;
}

std::u16string InstallerPath(const UpdateValues& values) {
  const ProductRow* row = FindProduct(values.product_key);
  std::u16string path = values.work_folder + u"\\";
  if (row) path += row->installer_file;
  return path;
}

std::u16string ErrorFilePath(const UpdateValues& values) {
  return values.work_folder + u"\\UpdateError.ini";
}

std::u16string HostProgramPath(const UpdateValues& values, std::u16string_view executable) {
  return values.host_folder + u"//" + std::u16string(executable);
}

std::u16string InstallerParameters(const UpdateValues& values) {
  return u"/S /D=" + values.host_folder;
}

}  // namespace update
