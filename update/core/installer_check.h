#pragma once
// The check an installer passes before it runs: a complete Windows program and, when the
// update description names one, the SHA-256 digest it gives.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace update {

enum class InstallerVerdict {
  kGood,
  kUnreadable,      // the file could not be read to its end
  kCut,             // a program's start, but the file ends before its headers or sections do
  kNotAProgram,     // no Windows program
  kBadDigestText,   // the description's digest is not 64 hexadecimal digits
  kDigestMismatch,  // the file's SHA-256 differs from the description's
};

// Reads `read(buffer, capacity)` until it returns 0 (the end; -1 is a failure); the bytes must
// add up to `fileSize`. `digestText` is the description's digest, empty when it gives none.
InstallerVerdict CheckInstaller(const std::function<int64_t(void*, int64_t)>& read,
                                uint64_t fileSize, std::u16string_view digestText);

// What the error file records for a failed check (the key of its "IntegrityError" entry).
std::u16string VerdictText(InstallerVerdict verdict);

}  // namespace update
