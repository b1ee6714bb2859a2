#include "update/core/installer_check.h"

#include <vector>

#include "update/core/pe_image.h"
#include "update/core/sha256.h"

namespace update {

InstallerVerdict CheckInstaller(const std::function<int64_t(void*, int64_t)>& read,
                                uint64_t fileSize, std::u16string_view digestText) {
  Sha256Digest expected{};
  const bool checkDigest = !digestText.empty();
  if (checkDigest && !ParseSha256(digestText, &expected)) return InstallerVerdict::kBadDigestText;

  constexpr int64_t kChunk = 1 << 20;
  std::vector<char> buffer(kChunk);
  std::string head;
  CSha256 hash;
  uint64_t total = 0;
  for (;;) {
    int64_t got = read(buffer.data(), kChunk);
    if (got < 0) return InstallerVerdict::kUnreadable;
    if (got == 0) break;
    if (head.size() < kPeHeadBytes) {
      head.append(buffer.data(),
                  size_t(std::min<uint64_t>(uint64_t(got), kPeHeadBytes - head.size())));
    }
    if (checkDigest) hash.Add(buffer.data(), size_t(got));
    total += uint64_t(got);
    if (total > fileSize) return InstallerVerdict::kUnreadable;
  }
  if (total != fileSize) return InstallerVerdict::kUnreadable;
  switch (CheckPeImage(head, fileSize)) {
    case PeImage::kComplete:
      break;
    case PeImage::kCut:
      return InstallerVerdict::kCut;
    case PeImage::kNotAProgram:
      return InstallerVerdict::kNotAProgram;
  }
  if (checkDigest && hash.Finish() != expected) return InstallerVerdict::kDigestMismatch;
  return InstallerVerdict::kGood;
}

std::u16string VerdictText(InstallerVerdict verdict) {
  switch (verdict) {
    case InstallerVerdict::kGood:
      return u"";
    case InstallerVerdict::kUnreadable:
      return u"the installer could not be read to its end";
    case InstallerVerdict::kCut:
      return u"the installer ends before its last part";
    case InstallerVerdict::kNotAProgram:
      return u"the installer is not a Windows program";
    case InstallerVerdict::kBadDigestText:
      return u"the update description's Sha256 is not 64 hexadecimal digits";
    case InstallerVerdict::kDigestMismatch:
      return u"the installer's SHA-256 differs from the update description's";
  }
  return u"";
}

}  // namespace update
