// The command line of drawfind-cli:
//   drawfind-cli search --volume D=PATH.img [--volume E=PATH2.img] [--ext "dwg dxf"] [--case]
//                       [--no-folders] [--no-files] [--dir "D:\folder" [--no-subfolders]]
//                       [--details] [--db DIR] NAME
//   drawfind-cli poll --db DIR [--volume D=PATH.img ...] [search options] NAME
//   drawfind-cli save --db DIR [--volume D=PATH.img ...]
//   drawfind-cli bench --synthetic N [--seed S]
//   drawfind-cli bench --capacity [--seed S]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drawfind {

struct CliVolume {
  char16_t letter;
  std::string imagePath;  // UTF-8, as given
};

struct CliOptions {
  enum class Command { kSearch, kPoll, kSave, kBench } command = Command::kSearch;
  std::vector<CliVolume> volumes;  // none (with --db): the system's volumes
  // Folder of ntfsqs.db and ext.db (UTF-8, ending with its separator); empty: always scan.
  std::string databaseFolder;
  std::u16string extensions;
  bool matchCase = false;
  bool folders = true;
  bool files = true;
  std::u16string directory;  // empty: every volume
  bool subfolders = true;
  bool details = false;
  std::u16string name;
  uint64_t syntheticCount = 0;
  uint64_t seed = 1;
  bool capacity = false;  // bench: how many records fit before memory runs out
};

extern const char kCliUsage[];

// False with a one-line reason in *error when the arguments do not form a valid command.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error);

}  // namespace drawfind
