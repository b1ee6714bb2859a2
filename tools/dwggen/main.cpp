// dwggen: writes sample DWG files with an 8-bit preview picture.
//
//   dwggen picture OUT.dwg [--size WxH] [--seed N] [--black] [--solid INDEX] [--variant NAME]
//   dwggen library DIR --count N [--seed N]   sample blocks block00001.dwg ... of varied sizes,
//                                              every fifth with a PNG preview
//   dwggen corpus DIR                          one small file per variant (fuzz seeds)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/dwggen/dwg_sample_writer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: dwggen picture OUT.dwg [--size WxH] [--seed N] [--black] [--solid INDEX]"
               " [--variant NAME]\n"
               "       dwggen library DIR --count N [--seed N]\n"
               "       dwggen corpus DIR\n"
               "variants:");
  for (const dx::DwgVariantName& entry : dx::kDwgVariantNames) {
    std::fprintf(stderr, " %.*s", int(entry.name.size()), entry.name.data());
  }
  std::fprintf(stderr, "\n");
  return 2;
}

bool ParseNumber(const char* text, long minimum, long maximum, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= minimum && value <= maximum;
}

bool ParseSize(const char* text, int& width, int& height) {
  return std::sscanf(text, "%dx%d", &width, &height) == 2 && width > 0 && height > 0 &&
         width <= 4096 && height <= 4096;
}

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  if (dx::WriteBytesToFile(path, bytes)) return true;
  std::fprintf(stderr, "dwggen: cannot write %s\n", path.string().c_str());
  return false;
}

int WritePicture(int argc, char** argv) {
  if (argc < 3) return Usage();
  int width = 62, height = 52;
  long seed = 1, solid = -1;
  bool black = false;
  dx::DwgVariant variant = dx::DwgVariant::kGood;
  for (int i = 3; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--black") {
      black = true;
    } else if (option == "--size" && hasValue) {
      if (!ParseSize(argv[++i], width, height)) return Usage();
    } else if (option == "--seed" && hasValue) {
      if (!ParseNumber(argv[++i], 0, 0x7FFFFFFF, seed)) return Usage();
    } else if (option == "--solid" && hasValue) {
      if (!ParseNumber(argv[++i], 0, 255, solid)) return Usage();
    } else if (option == "--variant" && hasValue) {
      if (!dx::ParseDwgVariant(argv[++i], variant)) return Usage();
    } else {
      return Usage();
    }
  }
  const dx::PreviewPicture picture =
      solid >= 0 ? dx::MakeSolidPicture(width, height, uint8_t(solid))
                 : dx::MakeDrawingPicture(width, height, uint32_t(seed), black);
  const dx::PreviewPicture second =
      dx::MakeDrawingPicture(width, height, uint32_t(seed) + 1, !black);
  return Write(argv[2], dx::BuildDwgSample(picture, variant, &second)) ? 0 : 1;
}

// Sizes seen in real drawings: the common 180 x 120 and smaller or odd ones.
constexpr int kLibrarySizes[][2] = {{180, 120}, {62, 52}, {106, 64}, {250, 150}, {97, 131}};

int WriteLibrary(int argc, char** argv) {
  if (argc < 5 || std::string_view(argv[3]) != "--count") return Usage();
  long count = 0, seed = 1;
  if (!ParseNumber(argv[4], 1, 1000000, count)) return Usage();
  if (argc == 7 && std::string_view(argv[5]) == "--seed") {
    if (!ParseNumber(argv[6], 0, 0x7FFFFFFF, seed)) return Usage();
  } else if (argc != 5) {
    return Usage();
  }
  const std::filesystem::path folder = argv[2];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (long i = 0; i < count; ++i) {
    const auto& size = kLibrarySizes[i % std::size(kLibrarySizes)];
    // Every seventh drawing has a black ground, as some editors save them.
    const dx::PreviewPicture picture =
        dx::MakeDrawingPicture(size[0], size[1], uint32_t(seed + i), i % 7 == 3);
    char name[32];
    std::snprintf(name, sizeof name, "block%05ld.dwg", i + 1);
    // Every fifth was saved by a newer editor, which keeps its preview as a PNG.
    const dx::DwgVariant variant = i % 5 == 4 ? dx::DwgVariant::kPng : dx::DwgVariant::kGood;
    if (!Write(folder / name, dx::BuildDwgSample(picture, variant))) return 1;
  }
  return 0;
}

int WriteCorpus(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::filesystem::path folder = argv[2];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const dx::PreviewPicture picture = dx::MakeDrawingPicture(9, 7, 5, false);
  const dx::PreviewPicture second = dx::MakeSolidPicture(3, 2, dx::kIndexRed);
  for (const dx::DwgVariantName& entry : dx::kDwgVariantNames) {
    const std::filesystem::path path = folder / (std::string(entry.name) + ".dwg");
    if (!Write(path, dx::BuildDwgSample(picture, entry.variant, &second))) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "picture") return WritePicture(argc, argv);
  if (command == "library") return WriteLibrary(argc, argv);
  if (command == "corpus") return WriteCorpus(argc, argv);
  return Usage();
}
