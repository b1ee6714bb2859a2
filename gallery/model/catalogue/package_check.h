// The check that a library package was extracted whole: extraction stops quietly at a damaged
// entry or a full disk, and a library must never be replaced by part of itself.
#pragma once

#include <string>

namespace gallery {

// True when `folder`\`libraryName` exists and every entry of the archive that lands inside it
// is there: each folder entry as a folder, each file entry as a file of the entry's size and
// CRC-32. Entries that extraction leaves out (names outside the target, links) are not asked
// for. False for an archive that cannot be read.
bool IsLibraryExtractedWhole(const std::u16string& zipPath, const std::u16string& folder,
                             const std::u16string& libraryName);

}  // namespace gallery
