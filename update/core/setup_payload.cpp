#include "update/core/setup_payload.h"

#include <algorithm>
#include <cstring>

namespace update {

namespace {

// The first header: flags, a signature, "NullsoftInst", the header's length and the length of
// everything from the first header on (payload and checksum included), little-endian.
constexpr uint32_t kKnownFlags = 0x0F;
constexpr uint32_t kSignature = 0xDEADBEEF;
constexpr char kMagic[] = "NullsoftInst";
constexpr uint64_t kAlignment = 512;

uint32_t Read32(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
  return value;
}

}  // namespace

uint64_t SetupHeaderOffset(uint64_t imageEnd) {
  return (imageEnd + kAlignment - 1) / kAlignment * kAlignment;
}

SetupPayload CheckSetupPayload(std::string_view header, uint64_t offset, uint64_t fileSize) {
  // A file that ends inside the header, after its flags and signature, was cut there.
  constexpr size_t kFlagsAndSignature = 8;
  if (header.size() < kFlagsAndSignature) return SetupPayload::kNone;
  if ((Read32(header, 0) & ~kKnownFlags) != 0 || Read32(header, 4) != kSignature) {
    return SetupPayload::kNone;
  }
  const size_t magicBytes = std::min<size_t>(header.size() - kFlagsAndSignature, 12);
  if (std::memcmp(header.data() + kFlagsAndSignature, kMagic, magicBytes) != 0) {
    return SetupPayload::kNone;
  }
  if (header.size() < kSetupHeaderBytes) return SetupPayload::kCut;
  // A length that cannot even hold the header is no claim about the file.
  const uint32_t length = Read32(header, 24);
  if (length < kSetupHeaderBytes || length > 0x7FFFFFFF) return SetupPayload::kNone;
  return offset + length > fileSize ? SetupPayload::kCut : SetupPayload::kWhole;
}

}  // namespace update
