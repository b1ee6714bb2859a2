#pragma once
// Whether a file is a complete Windows program: a PE image whose headers and sections fit the
// file. The updater runs only such a file, so a cut download or an error page saved under the
// installer's name is never started.
#include <cstdint>
#include <string_view>

namespace update {

// How much of a file's start CheckPeImage looks at: the headers of any ordinary program lie
// within it.
inline constexpr uint64_t kPeHeadBytes = 64 * 1024;

enum class PeImage {
  kComplete,     // headers and sections fit the file
  kCut,          // a program's headers, but the file ends before its headers or sections do
  kNotAProgram,  // no Windows program at all (another file, a library, a foreign machine)
};

// `head` is the file's first min(size, kPeHeadBytes) bytes, `fileSize` its whole size. For a
// complete program, `imageEnd` (when given) receives the offset where its headers and sections
// end: what lies behind is data the program carries, such as an installer's payload.
PeImage CheckPeImage(std::string_view head, uint64_t fileSize, uint64_t* imageEnd = nullptr);

}  // namespace update
