/*
 * Streams an installer once through the caller's read function, hashing it, keeping its first
 * kPeHeadBytes for the program check and capturing the setup's first header as bytes pass. The
 * header's offset is known only once the head is complete, so the capture starts then and is fed
 * the head afterwards. After the read, size, program structure, setup payload and digest are
 * checked in that order, and the first failure decides the verdict.
 */
#include "update/core/installer_check.h"

#include <algorithm>
#include <array>
#include <vector>

#include "update/core/pe_image.h"
#include "update/core/setup_payload.h"
#include "update/core/sha256.h"

namespace update {

namespace {

// Collects the setup's first header from the bytes as they stream past; the header may lie in
// the head that was already read or in any later piece.
class CSetupHeaderCapture {
 public:
  void Start(uint64_t offset) {
    m_offset = offset;
    m_started = true;
  }
  bool Started() const { return m_started; }
  // `bytes` stand at `at` in the file; pieces may overlap (they hold the same bytes).
  void Feed(uint64_t at, const char* bytes, size_t size) {
    if (!m_started) return;
    const uint64_t end = at + size;
    // Overlap of the piece with the header's bytes: a header at 5632 and a piece at 0 of 1 MiB
    // copy bytes 5632 to 5659; an empty overlap copies nothing.
    const uint64_t from = std::max(at, m_offset);
    const uint64_t to = std::min(end, m_offset + kSetupHeaderBytes);
    for (uint64_t position = from; position < to; ++position) {
      m_bytes[position - m_offset] = bytes[position - at];
      // Pieces come in file order, so the largest filled position marks how much Bytes() returns.
      m_filledUpTo = std::max(m_filledUpTo, size_t(position - m_offset + 1));
    }
  }
  // The header's bytes, as far as the file holds them.
  std::string_view Bytes() const { return std::string_view(m_bytes.data(), m_filledUpTo); }
  uint64_t Offset() const { return m_offset; }

 private:
  std::array<char, kSetupHeaderBytes> m_bytes{};
  size_t m_filledUpTo = 0;
  uint64_t m_offset = 0;
  bool m_started = false;
};

}  // namespace

InstallerVerdict CheckInstaller(const std::function<int64_t(void*, int64_t)>& read,
                                uint64_t fileSize, std::u16string_view digestText) {
  Sha256Digest expected{};
  const bool checkDigest = !digestText.empty();
  // A malformed digest fails before any byte is read; empty text skips hashing altogether.
  if (checkDigest && !ParseSha256(digestText, &expected)) return InstallerVerdict::kBadDigestText;

  constexpr int64_t kChunk = 1 << 20;
  std::vector<char> buffer(kChunk);
  const size_t headSize = size_t(std::min(fileSize, kPeHeadBytes));
  std::string head;
  CSha256 hash;
  CSetupHeaderCapture setupHeader;
  bool isProgram = false;
  uint64_t total = 0;
  for (;;) {
    int64_t got = read(buffer.data(), kChunk);
    if (got < 0) return InstallerVerdict::kUnreadable;
    if (got == 0) break;
    const uint64_t at = total;
    total += uint64_t(got);
    // A file that yields more bytes than the size given is unreadable at once.
    if (total > fileSize) return InstallerVerdict::kUnreadable;
    if (head.size() < headSize) {
      head.append(buffer.data(), size_t(std::min<uint64_t>(uint64_t(got), headSize - head.size())));
    }
    // Once the head is there, the program's end tells where a setup's header would stand.
    if (!setupHeader.Started() && head.size() == headSize) {
      uint64_t imageEnd = 0;
      isProgram = CheckPeImage(head, fileSize, &imageEnd) == PeImage::kComplete;
      // For a file that is no complete program the capture starts at the file's end, which no
      // piece reaches, so its bytes stay empty.
      setupHeader.Start(isProgram ? SetupHeaderOffset(imageEnd) : fileSize);
      // The head may have come over several short reads, so it is fed from offset 0; the current
      // piece fed next overlaps it harmlessly.
      setupHeader.Feed(0, head.data(), head.size());
    }
    setupHeader.Feed(at, buffer.data(), size_t(got));
    if (checkDigest) hash.Add(buffer.data(), size_t(got));
  }
  if (total != fileSize) return InstallerVerdict::kUnreadable;
  // The head is whole now, so this repeats the check behind isProgram and maps its failures.
  switch (CheckPeImage(head, fileSize)) {
    case PeImage::kComplete:
      break;
    case PeImage::kCut:
      return InstallerVerdict::kCut;
    case PeImage::kNotAProgram:
      return InstallerVerdict::kNotAProgram;
  }
  // Only kCut fails here: a program without a setup header (kNone) passes.
  if (isProgram && CheckSetupPayload(setupHeader.Bytes(), setupHeader.Offset(), fileSize) ==
                       SetupPayload::kCut) {
    return InstallerVerdict::kCut;
  }
  // The digest comes last, so a cut or foreign file reports that rather than a mismatch.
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
