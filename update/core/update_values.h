#pragma once
// Everything the updater knows about the update it runs: filled once from the
// host's command line and, when needed, from the product's update description.
#include <string>
#include <string_view>

namespace update {

struct UpdateValues {
  std::u16string commandLine;            // the whole process command line
  std::u16string hostFolder;             // CurPath
  std::u16string hostExecutable;         // EXEName
  std::u16string executableAfterUpdate;  // UpdateEXEName
  std::u16string installerUrl;           // UpdateEXEDownUrl
  std::u16string updateNotes;            // UpdateInfo, lines separated by "$$"
  double scale = 1.0;                    // ScreenRate
  std::u16string forcedText;             // Htdfr as written
  bool forced = false;
  std::u16string productKey;     // type
  std::u16string hostArguments;  // cmdline
  std::u16string versionName;    // CurVer before the first "@"
  double versionNumber = 0.0;    // CurVer after the first "@"
  std::u16string notesTitle;     // UpdateInfoTitle
  std::u16string workFolder;     // Fileposition
  std::u16string newestVersion;  // LatestNewVer
  // The installer's SHA-256 in hexadecimal, from the description's optional Sha256 element;
  // empty when the description gives none (older descriptions never do).
  std::u16string installerDigest;
};

// Splits the host's command line at its fourteen markers, which must all be
// present and in order; false (and `values` unchanged) otherwise.
bool ParseUpdateCommandLine(std::u16string_view commandLine, UpdateValues* values);

// Builds the command line the host writes, with ScreenRate and CurVer given as
// text; the exact inverse of the parser for values that do not contain the
// following marker.
std::u16string BuildUpdateCommandLine(const UpdateValues& values, std::u16string_view screenRate,
                                      std::u16string_view curVer);

// A scale the window can be laid out with; anything else falls back to 1.
double UsableScale(double scale);

// True when the command line lacks any of the four values that the update
// description can supply, so the description file must be read.
bool NeedsUpdateDescription(const UpdateValues& values);

// Work folder + the product's description file name (the folder alone for an
// unknown product).
std::u16string UpdateDescriptionPath(const UpdateValues& values);

// "NOAUTOAUPDATE" anywhere in the command line.
bool HasNoAutoUpdateSwitch(const UpdateValues& values);

// Work folder + "\" + the product's installer file name.
std::u16string InstallerPath(const UpdateValues& values);

// Work folder + "\UpdateError.ini".
std::u16string ErrorFilePath(const UpdateValues& values);

// Host folder + "//" + executable: the way the updater starts the host. Empty when the
// executable is not one plain file name (base::IsSafeName): a name from the command line must
// not lead out of the host folder. The folders themselves are the host's choice and are taken
// as given.
std::u16string HostProgramPath(const UpdateValues& values, std::u16string_view executable);

// The parameters of a silent install into the host folder.
std::u16string InstallerParameters(const UpdateValues& values);

// Marker the host receives when the user declined the update.
inline constexpr std::u16string_view kDeclinedMarker = u"&*NoUpdate*&";

}  // namespace update
