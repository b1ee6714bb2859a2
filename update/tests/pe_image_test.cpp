/*
 * Tests CheckPeImage on images from CPeTestImage. A whole image passes, even with extra data
 * behind it, and each case then changes one header field or the length and expects either
 * kNotAProgram or kCut. Check passes only the first kPeHeadBytes bytes together with the full file
 * size. The last test rebuilds the image as a 32-bit PE32 program to show that both header forms
 * pass.
 */
#include "update/core/pe_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "update/tests/pe_test_image.h"

namespace update {
namespace {

using testing::CPeTestImage;

PeImage Check(const std::string& file) {
  // A file shorter than kPeHeadBytes is passed whole, since substr clamps to the string's length.
  return CheckPeImage(std::string_view(file).substr(0, kPeHeadBytes), file.size());
}

TEST(PeImage, ACompleteProgramPassesEvenWithDataBehindIt) {
  std::string image = CPeTestImage::Build();
  EXPECT_EQ(Check(image), PeImage::kComplete);
  EXPECT_EQ(Check(image + std::string(100000, 'x')), PeImage::kComplete);  // a payload
}

TEST(PeImage, AnythingElseFails) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    // Cases that name no verdict expect kNotAProgram.
    PeImage verdict = PeImage::kNotAProgram;
  } cases[] = {
      {"cut inside the last section", [](std::string& f) { f.resize(f.size() - 1); },
       PeImage::kCut},
      {"cut inside the headers", [](std::string& f) { f.resize(0x300); }, PeImage::kCut},
      {"cut inside the section table", [](std::string& f) { f.resize(0x1A0); }, PeImage::kCut},
      {"cut before the PE header", [](std::string& f) { f.resize(0x60); }, PeImage::kCut},
      {"empty", [](std::string& f) { f.clear(); }},
      {"an error page", [](std::string& f) { f = "<html><body>503</body></html>"; }},
      {"no MZ", [](std::string& f) { f[0] = 'Z'; }},
      {"PE header beyond the end", [](std::string& f) { CPeTestImage::Put32(f, 0x3C, 0xFFFFFFF0); },
       PeImage::kCut},
      {"no PE signature", [](std::string& f) { f[CPeTestImage::kPeOffset + 1] = 'X'; }},
      {"unknown machine",
       [](std::string& f) { CPeTestImage::Put16(f, CPeTestImage::kCoff, 0x1234); }},
      {"no sections", [](std::string& f) { CPeTestImage::Put16(f, CPeTestImage::kCoff + 2, 0); }},
      {"a section table longer than the file",
       [](std::string& f) { CPeTestImage::Put16(f, CPeTestImage::kCoff + 2, 90); }, PeImage::kCut},
      {"a library",
       [](std::string& f) { CPeTestImage::Put16(f, CPeTestImage::kCoff + 18, 0x2022); }},
      {"not executable",
       [](std::string& f) { CPeTestImage::Put16(f, CPeTestImage::kCoff + 18, 0x0020); }},
      {"unknown optional header",
       [](std::string& f) { CPeTestImage::Put16(f, CPeTestImage::kOptional, 0x107); }},
      {"optional header too short",
       [](std::string& f) { CPeTestImage::Put16(f, CPeTestImage::kCoff + 16, 100); }},
      {"headers larger than the file",
       [](std::string& f) { CPeTestImage::Put32(f, CPeTestImage::kOptional + 60, 0x10000); },
       PeImage::kCut},
      {"headers smaller than their table",
       [](std::string& f) { CPeTestImage::Put32(f, CPeTestImage::kOptional + 60, 0x100); }},
      {"section beyond the end",
       [](std::string& f) {
         // kSections + 40 is the second section entry, and +20 is its raw data offset, here moved
         // far past the end of the file.
         CPeTestImage::Put32(f, CPeTestImage::kSections + 40 + 20, 0xFFFFFF00);
       },
       PeImage::kCut},
      {"signature beyond the end",
       [](std::string& f) {
         // kOptional + 112 is where the data directories start in PE32+, and +32 is entry 4, the
         // certificate table. Offset 0x800 with size 0x100 lies beyond the 0x800-byte file.
         CPeTestImage::Put32(f, CPeTestImage::kOptional + 112 + 32, 0x800);
         CPeTestImage::Put32(f, CPeTestImage::kOptional + 112 + 36, 0x100);
       },
       PeImage::kCut},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh image, so only its own change applies.
    std::string file = CPeTestImage::Build();
    c.change(file);
    EXPECT_EQ(Check(file), c.verdict) << c.what;
  }
}

TEST(PeImage, APe32ProgramPasses) {
  std::string image = CPeTestImage::Build();
  // These four writes switch the image to PE32: i386 machine, a 224-byte optional header, magic
  // 0x10B, and the directory count at offset 92 instead of 108.
  CPeTestImage::Put16(image, CPeTestImage::kCoff, 0x014C);
  CPeTestImage::Put16(image, CPeTestImage::kCoff + 16, 224);  // PE32 with 16 directories
  CPeTestImage::Put16(image, CPeTestImage::kOptional, 0x10B);
  CPeTestImage::Put32(image, CPeTestImage::kOptional + 92, 16);
  // The section table follows the shorter optional header.
  image.replace(CPeTestImage::kOptional + 224, 80, image.substr(CPeTestImage::kSections, 80));
  EXPECT_EQ(Check(image), PeImage::kComplete);
}

}  // namespace
}  // namespace update
