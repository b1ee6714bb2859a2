// What the two platform halves of the file layer share with its portable part.
#pragma once

#include <cstdint>
#include <string>

namespace base::detail {

void SetLastFileError(uint32_t number, std::u16string message);
// How many of `count` bytes the test write budget lets through (all of them without one).
int64_t TakeWriteBudget(int64_t count);
uint32_t ProcessId();

constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorFileTooLarge = 223;

}  // namespace base::detail
