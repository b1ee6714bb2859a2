// minizip's file functions over our own file layer, so archives are opened by their UTF-16
// path on every platform (no ANSI names, no current directory), and a memory archive for
// writing, which is put in place in one step once it is complete.
#pragma once

#include <minizip/ioapi.h>

#include <string>

namespace gallery {

// Reading: pass a `const std::u16string*` as the path to unzOpen2_64.
void FillFileReadFunctions(zlib_filefunc64_def* functions);

// Writing into `archive` (grown and overwritten as minizip seeks back to patch headers); the
// path given to zipOpen2_64 is ignored.
void FillMemoryWriteFunctions(zlib_filefunc64_def* functions, std::string* archive);

}  // namespace gallery
