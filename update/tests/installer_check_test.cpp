#include "update/core/installer_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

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
    if (failAfter >= 0 && int64_t(at) >= failAfter) return -1;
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
    EXPECT_EQ(CheckBytes(c.file, c.file.size(), c.digest), c.verdict) << c.what;
  }
}

TEST(InstallerCheck, AFileThatCannotBeReadWholeFails) {
  const std::string image = testing::CPeTestImage::Build();
  EXPECT_EQ(CheckBytes(image, image.size(), u"", 1400), InstallerVerdict::kUnreadable);
  // The file grew or shrank while it was read.
  EXPECT_EQ(CheckBytes(image, image.size() + 1, u""), InstallerVerdict::kUnreadable);
  EXPECT_EQ(CheckBytes(image, image.size() - 1, u""), InstallerVerdict::kUnreadable);
}

}  // namespace
}  // namespace update
