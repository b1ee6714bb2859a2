#pragma once
// The payload of a Nullsoft setup: the installers the updater runs with "/S /D=" carry their
// files behind the program, introduced by a first header that gives the payload's length. The
// program itself is whole in a cut file, so only this length tells a cut setup from a whole one.
#include <cstdint>
#include <string_view>

namespace update {

// How many bytes of the first header SetupPayloadFits looks at.
inline constexpr uint64_t kSetupHeaderBytes = 28;

// Where the first header stands in a setup whose program ends at `imageEnd`: the next 512-byte
// boundary, as the setup looks for it.
uint64_t SetupHeaderOffset(uint64_t imageEnd);

enum class SetupPayload {
  kNone,   // no first header there: the file is no such setup, or carries other data
  kWhole,  // the payload the header announces lies within the file
  kCut,    // the file ends before the payload does
};

// `header` holds the (up to kSetupHeaderBytes) bytes at SetupHeaderOffset, fewer when the file
// ends sooner; `offset` is where they stand and `fileSize` the whole file's size.
SetupPayload CheckSetupPayload(std::string_view header, uint64_t offset, uint64_t fileSize);

}  // namespace update
