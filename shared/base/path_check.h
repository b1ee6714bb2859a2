// The two checks that every outside text (catalogue names, search results, zip entries,
// Show.xml items, dialog input) passes before it becomes a path.
#pragma once

#include <string>
#include <string_view>

namespace base {

// A name that may become one folder or file name on Windows: not empty, not "." or "..", no
// separators, ':', characters Windows forbids or control characters, no trailing dot or
// blank, not a device name (CON, PRN, AUX, NUL, COM1–COM9, LPT1–LPT9, also with an
// extension such as "con.txt"), at most 255 units.
bool IsSafeName(std::u16string_view name);

// Whether `path` names `root` itself or something below it once "." and ".." are resolved.
// Both are Windows paths; separators may be '\' or '/'; letters compare without case.
// Drive-relative ("C:x") and otherwise rooted paths that do not start with the root are
// outside; so is any path when `root` is empty.
bool IsInsideRoot(std::u16string_view root, std::u16string_view path);

// Joins a relative path taken from outside (a zip entry, a result's folder and file names)
// below `root`: every part between separators must be a safe name. "a/b/", "a\\b" and a
// trailing separator are fine, doubled separators count as one; "", "/x", "C:x", ".." and
// "a/../b" are refused. The result uses backslashes. False, and `out` untouched, when refused.
bool JoinInsideRoot(std::u16string_view root, std::u16string_view relative, std::u16string* out);

}  // namespace base
