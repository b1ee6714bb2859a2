// The launch markup the host puts on the gallery's command line: one "run"
// element written with "," for "<" and "." for ">", e.g.
//   ,run flag="VOZAZEV20190707" hwnd="1234" class="\lib\cat" oper="QZ"/.
#pragma once

#include <cstdint>
#include <string>

namespace gallery {

inline constexpr char16_t kHandshakeFlag[] = u"VOZAZEV20190707";

// What the command line hands to the main dialog. Defaults mean "no host".
struct LaunchParameters {
  int64_t hostWindow = 0;  // window handle value, sign-extended from 32 bits
  std::u16string oper;
  std::u16string categoryPath;  // "class": \library\category, relative to the library root
  std::u16string search;
};

// Every "," becomes "<" and every "." becomes ">".
std::u16string RestoreMarkup(std::u16string commandLine);

// A decimal window handle as the runtime's string-to-int does it: leading
// whitespace, an optional sign and digits up to the first other character;
// no digits gives 0, values outside 32 bits clamp to the 32-bit limits. The
// result is widened with its sign.
int64_t ParseHostWindow(const std::u16string& text);

// Reads the launch parameters from a raw command line. Anything but a
// well-formed markup whose "run" element carries the handshake flag gives
// the defaults. With a non-empty "search" only the search and the window are
// taken; otherwise "class", "hwnd" and "oper".
LaunchParameters ParseLaunchCommandLine(const std::u16string& commandLine);

}  // namespace gallery
