/*
 * Tests CheckInstaller by feeding it files through a read callback that delivers pieces of at most
 * 700 bytes. The cases cover digest handling, truncated programs, Nullsoft setups whose first
 * header announces a payload length, failing reads, and a size that disagrees with the bytes
 * delivered. The images come from CPeTestImage, and one setup is read from a file built at build
 * time.
 */
#include "update/core/installer_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "shared/base/file.h"
#include "shared/base/text.h"
#include "update/tests/pe_test_image.h"

namespace update {
namespace {

// sha256sum of CPeTestImage::Build(), taken outside this code.
constexpr char16_t kImageDigest[] =
    u"19dadfb22afd2b21b62878c4d8ab97a484cebd56e313fde5ab1e0de945943acb";

// Reads `file` in pieces of at most 700 bytes, failing after `failAfter` bytes when given.
InstallerVerdict CheckBytes(const std::string& file, uint64_t size, std::u16string_view digest,
                            int64_t failAfter = -1) {
  size_t at = 0;
  auto read = [&](void* buffer, int64_t capacity) -> int64_t {
    // Once failAfter bytes have been delivered, every further read returns -1, as a failing disk
    // read would.
    if (failAfter >= 0 && int64_t(at) >= failAfter) return -1;
    // The 2048-byte test image arrives in pieces of 700, 700 and 648 bytes, so the check must join
    // reads rather than rely on getting everything in one call. A return of 0 marks the end of the
    // file.
    size_t count = std::min({size_t(capacity), size_t(700), file.size() - at});
    std::memcpy(buffer, file.data() + at, count);
    at += count;
    return int64_t(count);
  };
  return CheckInstaller(read, size, digest);
}

TEST(InstallerCheck, VerdictsForGoodAndForgedInstallers) {
  const std::string image = testing::CPeTestImage::Build();
  std::u16string wrongDigest = kImageDigest;
  // Overwriting one character keeps the text well-formed hex while making it a different digest,
  // which separates kDigestMismatch from kBadDigestText.
  wrongDigest[10] = u'0';
  struct Case {
    const char* what;
    std::string file;
    std::u16string digest;
    InstallerVerdict verdict;
  } cases[] = {
      {"program, no digest given", image, u"", InstallerVerdict::kGood},
      {"program with its digest", image, kImageDigest, InstallerVerdict::kGood},
      {"digest in capitals", image,
       u"19DADFB22AFD2B21B62878C4D8AB97A484CEBD56E313FDE5AB1E0DE945943ACB",
       InstallerVerdict::kGood},
      {"wrong digest", image, wrongDigest, InstallerVerdict::kDigestMismatch},
      {"digest that is no digest", image, u"sha256:abc", InstallerVerdict::kBadDigestText},
      {"cut program", image.substr(0, 1500), u"", InstallerVerdict::kCut},
      {"cut program with its digest", image.substr(0, 1500), kImageDigest, InstallerVerdict::kCut},
      {"error page with a digest", "<html>503</html>", kImageDigest,
       InstallerVerdict::kNotAProgram},
  };
  for (const Case& c : cases) {
    // Passing the real length as the size leaves the bytes themselves to decide the verdict.
    EXPECT_EQ(CheckBytes(c.file, c.file.size(), c.digest), c.verdict) << c.what;
  }
}

// A setup's program is whole long before its payload is: only the length its first header
// announces tells a cut setup from a whole one.
TEST(InstallerCheck, ASetupMustHoldThePayloadItAnnounces) {
  const std::string setup = testing::CPeTestImage::WithSetupPayload(3000);
  // The setup's first header starts at the end of the plain image, 0x800 bytes in.
  const size_t header = testing::CPeTestImage::Build().size();
  std::string otherData = setup;
  // Offset header + 8 is where "NullsoftInst" begins, so after this change no setup header is
  // recognised and the truncated file is judged as a whole program.
  otherData[header + 8] = 'X';  // not the setup's first header: data of another kind
  struct Case {
    const char* what;
    std::string file;
    InstallerVerdict verdict;
  } cases[] = {
      {"whole", setup, InstallerVerdict::kGood},
      {"with data behind the payload", setup + std::string(5000, '\0'), InstallerVerdict::kGood},
      {"cut by one byte", setup.substr(0, setup.size() - 1), InstallerVerdict::kCut},
      {"cut inside the payload", setup.substr(0, header + 1000), InstallerVerdict::kCut},
      {"cut inside the first header", setup.substr(0, header + 20), InstallerVerdict::kCut},
      {"announcing more than it has", testing::CPeTestImage::WithSetupPayload(3000, 3100),
       InstallerVerdict::kCut},
      {"cut data of another kind", otherData.substr(0, header + 1000), InstallerVerdict::kGood},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckBytes(c.file, c.file.size(), u""), c.verdict) << c.what;
  }
}

// A setup made by makensis, cut where a reply without a length could end.
TEST(InstallerCheck, ARealSetupCutAnywhereIsCut) {
  std::string setup;
  // DX_SAMPLE_SETUP is a path given at build time, which is why the message names it.
  ASSERT_TRUE(base::ReadWholeFile(base::Utf8ToUtf16(DX_SAMPLE_SETUP), &setup))
      << DX_SAMPLE_SETUP << " (made with makensis at build time)";
  ASSERT_GT(setup.size(), 300000u);
  EXPECT_EQ(CheckBytes(setup, setup.size(), u""), InstallerVerdict::kGood);
  for (size_t size : {size_t(100000), size_t(300000), setup.size() / 2, setup.size() - 1}) {
    // The size passed equals the truncated length, as when a reply gives no length, so only the
    // setup's own announced length can reveal the cut.
    EXPECT_EQ(CheckBytes(setup.substr(0, size), size, u""), InstallerVerdict::kCut) << size;
  }
}

TEST(InstallerCheck, AFileThatCannotBeReadWholeFails) {
  const std::string image = testing::CPeTestImage::Build();
  // Reads succeed at offsets 0 and 700, then fail at 1400 before the 2048 bytes are complete.
  EXPECT_EQ(CheckBytes(image, image.size(), u"", 1400), InstallerVerdict::kUnreadable);
  // The file grew or shrank while it was read.
  EXPECT_EQ(CheckBytes(image, image.size() + 1, u""), InstallerVerdict::kUnreadable);
  EXPECT_EQ(CheckBytes(image, image.size() - 1, u""), InstallerVerdict::kUnreadable);
}

}  // namespace
}  // namespace update
