// The text the host sends in a copy-data record.
#pragma once

#include <cstddef>
#include <string>

namespace gallery {

// UTF-16 text read from at most `size` bytes at `data`, up to the first zero unit inside
// them; an odd last byte is not part of any unit. Empty for a null pointer.
std::u16string ReadCopyDataText(const void* data, size_t size);

}  // namespace gallery
