// The few file operations the gallery model needs, on Windows-style paths
// (backslashes). On Windows they are the system's wide-character calls; in
// the native build the paths are mapped to the host's (UTF-8, slashes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gallery::fs {

struct FolderEntry {
  std::u16string name;
  bool isFolder = false;
};

bool PathExists(const std::u16string& path);
bool FolderExists(const std::u16string& path);
bool FileExists(const std::u16string& path);  // exists and is not a folder

// Creates the folder and every missing parent; true when it exists afterwards.
bool CreateFolderTree(const std::u16string& path);

// Entries of a folder without "." and "..", in the order the file system
// gives them; false when the folder cannot be read.
bool ListEntries(const std::u16string& folder, std::vector<FolderEntry>& entries);

// Copies a file; never replaces an existing target.
bool CopyFileNoOverwrite(const std::u16string& from, const std::u16string& to);

// Creation time of a file or folder in an ordered tick count.
bool CreationTime(const std::u16string& path, int64_t& time);

// The path as the platform's calls want it (identity on Windows).
std::u16string HostPath(const std::u16string& path);

}  // namespace gallery::fs
