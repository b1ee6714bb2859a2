/*
 * Turns drawfind-cli's argument list into a CliOptions, with a one-line reason when it does not
 * form a command. The first argument picks the command; bench has its own small loop, while
 * search, poll and save share one. Cross-option rules are checked after the loop, so flags may
 * come in any order. Options given twice keep their last value, except --volume, which adds a
 * drive.
 */
#include "drawfind/cli/cli_options.h"

#include "shared/base/text.h"

namespace drawfind {

// The grammar here should match what ParseCliOptions accepts.
const char kCliUsage[] =
    "usage: drawfind-cli search --volume D=PATH.img [--volume E=PATH2.img] [--ext \"dwg dxf\"]\n"
    "                           [--case] [--no-folders] [--no-files]\n"
    "                           [--dir \"D:\\folder\" [--no-subfolders]] [--details]\n"
    "                           [--db DIR] NAME\n"
    "       drawfind-cli poll --db DIR [--volume D=PATH.img ...] [search options] NAME\n"
    "       drawfind-cli save --db DIR [--volume D=PATH.img ...]\n"
    "       drawfind-cli bench --synthetic N [--seed S]\n"
    "       drawfind-cli bench --capacity [--seed S]\n"
    "--db DIR: load ntfsqs.db and ext.db from DIR when they still fit the volumes (promoting\n"
    "  the staging copies ntfsqs_s.db and ext_s.db first) and catch up from the change\n"
    "  journals, else scan; stderr tells which. Without --volume the system's NTFS volumes\n"
    "  (or the drives of DRAWFIND_IMAGES) are used.\n"
    "poll: after loading, reads each volume's change journal as the search button does until\n"
    "  nothing new comes, then searches.\n"
    "save: writes the staging copies into DIR; the next start with --db DIR promotes them.\n";

namespace {

#ifdef _WIN32
// Appended to a --db folder that lacks a trailing separator, so file names can be joined directly.
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Accepts decimal digits only, with no sign or spaces. The 19-digit cap keeps v below 10^19, which
// fits in uint64_t, so the loop cannot overflow; "42" gives 42, while "" or "-1" fail and leave
// *value untouched.
bool ParseNumber(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 19) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

}  // namespace

// Resetting *options first means every field absent from args keeps its default.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options,
                     std::string* error) {
  *options = CliOptions();
  if (args.empty()) {
    *error = "no command";
    return false;
  }
  const std::string& command = args[0];
  bool nameSeen = false;
  bool subfoldersOff = false;
  // Consumes the next argument by advancing i, so the loop skips the value; it fails when the flag
  // is the last argument.
  auto value = [&](size_t& i, std::string* out) {
    if (i + 1 >= args.size()) {
      *error = args[i] + " needs a value";
      return false;
    }
    *out = args[++i];
    return true;
  };
  if (command == "bench") {
    options->command = CliOptions::Command::kBench;
    bool countSeen = false;
    for (size_t i = 1; i < args.size(); ++i) {
      std::string text;
      if (args[i] == "--synthetic" || args[i] == "--seed") {
        bool count = args[i] == "--synthetic";
        if (!value(i, &text)) return false;
        uint64_t number;
        // --synthetic must lie in 1 to 100000000; --seed takes any number ParseNumber accepts, 0
        // included.
        if (!ParseNumber(text, &number) || (count && (number == 0 || number > 100000000))) {
          *error = "invalid number: " + text;
          return false;
        }
        (count ? options->syntheticCount : options->seed) = number;
        countSeen |= count;
      } else if (args[i] == "--capacity") {
        options->capacity = true;
      } else {
        *error = "unknown argument: " + args[i];
        return false;
      }
    }
    // Exactly one of --synthetic and --capacity is allowed: both or neither is rejected.
    if (countSeen == options->capacity) {
      *error = "bench needs either --synthetic N or --capacity";
      return false;
    }
    return true;
  }
  if (command == "poll") {
    options->command = CliOptions::Command::kPoll;
  } else if (command == "save") {
    options->command = CliOptions::Command::kSave;
  } else if (command != "search") {
    *error = "unknown command: " + command;
    return false;
  }
  const bool saving = options->command == CliOptions::Command::kSave;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string text;
    // Save accepts no NAME and no search option.
    if (saving && a != "--volume" && a != "--db") {
      *error = "save takes only --volume and --db: " + a;
      return false;
    }
    if (a == "--db") {
      if (!value(i, &text)) return false;
      if (text.empty()) {
        *error = "--db needs a folder";
        return false;
      }
      // For example, "cache" becomes "cache\" on Windows and "cache/" elsewhere.
      if (text.back() != '/' && text.back() != '\\') text += kPathSeparator;
      options->databaseFolder = text;
    } else if (a == "--volume") {
      if (!value(i, &text)) return false;
      // Needs at least three characters with '=' second: "e=img" gives letter 'E' and path "img",
      // while "E=" is rejected.
      char letter = text.size() > 2 && text[1] == '=' ? text[0] : 0;
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
      if (letter < 'A' || letter > 'Z') {
        *error = "--volume wants LETTER=PATH: " + text;
        return false;
      }
      // Duplicates are found after upper-casing, so "d=" and "D=" collide.
      for (const CliVolume& v : options->volumes) {
        if (v.letter == letter) {
          *error = std::string("drive ") + letter + " given twice";
          return false;
        }
      }
      options->volumes.push_back({static_cast<char16_t>(letter), text.substr(2)});
    } else if (a == "--ext") {
      if (!value(i, &text)) return false;
      options->extensions = base::Utf8ToUtf16(text);
    } else if (a == "--dir") {
      if (!value(i, &text)) return false;
      options->directory = base::Utf8ToUtf16(text);
    } else if (a == "--case") {
      options->matchCase = true;
    } else if (a == "--no-folders") {
      options->folders = false;
    } else if (a == "--no-files") {
      options->files = false;
    } else if (a == "--no-subfolders") {
      subfoldersOff = true;
    } else if (a == "--details") {
      options->details = true;
    } else if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
      *error = "unknown option: " + a;
      return false;
    } else if (!nameSeen) {
      options->name = base::Utf8ToUtf16(a);
      nameSeen = true;
    } else {
      *error = "more than one NAME: " + a;
      return false;
    }
  }
  // Poll and save need --db; the next check leaves search needing --volume or --db.
  if (options->databaseFolder.empty() && options->command != CliOptions::Command::kSearch) {
    *error = command + " needs --db DIR";
    return false;
  }
  if (options->volumes.empty() && options->databaseFolder.empty()) {
    *error = "search needs at least one --volume or --db";
    return false;
  }
  if (!options->folders && !options->files) {
    *error = "--no-folders and --no-files together leave nothing to search";
    return false;
  }
  if (subfoldersOff && options->directory.empty()) {
    *error = "--no-subfolders needs --dir";
    return false;
  }
  options->subfolders = !subfoldersOff;
  // A directory such as "d:\plans\" becomes "D:\plans"; "D:\" becomes "D:", because the drive part
  // is never stripped.
  if (!options->directory.empty()) {
    std::u16string& d = options->directory;
    if (d.size() < 2 || d[1] != u':' ||
        !((d[0] >= u'A' && d[0] <= u'Z') || (d[0] >= u'a' && d[0] <= u'z'))) {
      *error = "--dir wants a path such as D:\\folder";
      return false;
    }
    if (d[0] >= u'a') d[0] = static_cast<char16_t>(d[0] - 32);
    while (d.size() > 2 && (d.back() == u'\\' || d.back() == u'/')) d.pop_back();
  }
  return true;
}

}  // namespace drawfind
