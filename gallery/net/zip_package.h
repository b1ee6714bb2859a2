// Library packages in, shared favourites out: a thin layer over minizip's reader and writer.
// Diagnostics go to the standard output, names in the ANSI code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gallery/net/net_progress.h"

namespace gallery {

// Unpacks every entry of the archive (tried as given, then with ".zip" appended) below
// `targetFolder`, which is created with its parents. Entries whose names would land outside
// the target (absolute, drive letters, "..", device names, links) are skipped and reported.
// `progress` (may be null) receives kExtractProgressCode with the percent of entries done.
// False only when the archive cannot be opened or the target folder cannot be made; errors
// inside an entry end the extraction early and still return true.
bool ExtractZip(const std::u16string& zipPath, const std::u16string& targetFolder,
                CProgressReceiver* progress);

// Packs a folder with everything below it, or one file under its own name, into a new archive
// that replaces `zipPath` only once complete. With a password (the empty one too) every entry
// is encrypted with the traditional zip encryption and deflated at level 5; without one,
// deflated at the default level. False when the archive cannot be written.
bool MakeZip(const std::u16string& sourcePath, const std::u16string& zipPath,
             const std::optional<std::u16string>& password);

// Sets the file's modification time from a DOS date (high 16 bits) and time (low 16 bits)
// taken as local time. False for a date that is not a calendar date or a file that cannot
// be changed.
bool SetFileTimeFromDos(const std::u16string& path, uint32_t dosDateTime);

}  // namespace gallery
