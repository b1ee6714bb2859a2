// Thumbnails drawn with GDI under Wine, checked by reading pixels back.
#include "gallery/preview/win/thumbnail_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

// GDI+ headers rely on the min and max macros that NOMINMAX removes.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <filesystem>
#include <memory>
#include <string>

#include "shared/base/gdi_object_win32.h"
#include "tools/dwggen/dwg_sample_writer.h"

namespace dx {
namespace {

// COLORREF values are 0x00BBGGRR, so kBlue and kLightGrey equal kThumbnailFrameBlue and
// kThumbnailFrameLightGrey; the other colours are test pixels.
constexpr COLORREF kBlue = RGB(41, 117, 230);
constexpr COLORREF kLightGrey = RGB(212, 211, 211);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kPureBlue = RGB(0, 0, 255);

// Screen device context and a scratch folder for sample drawings.
class Thumbnails : public ::testing::Test {
 protected:
  void SetUp() override {
    // PNG previews are decoded by GDI+, which the program starts once.
    static const bool gdiplus = [] {
      ULONG_PTR token = 0;
      Gdiplus::GdiplusStartupInput input;
      return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    ASSERT_TRUE(gdiplus);
    // The screen context lives until TearDown, and m_screen is the handle passed to every reader
    // and thumbnail call.
    m_screenDc = std::make_unique<base::CWindowDc>(nullptr);
    m_screen = m_screenDc->Get();
    ASSERT_NE(m_screen, nullptr);
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // All sample drawings go into one scratch folder; tests reuse names such as variant.dwg and
    // overwrite the file each time.
    m_folder = std::filesystem::path(temp) / L"dx_preview_tests";
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override {
    // The context is released before the folder is removed, and the error_code form keeps
    // remove_all from throwing when removal fails.
    m_screenDc.reset();
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
  }

  std::wstring WriteSample(const wchar_t* name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = m_folder / name;
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value; the path is returned either way.
    EXPECT_TRUE(WriteBytesToFile(path, bytes));
    return path.wstring();
  }

  // A bitmap compatible with the screen, painted pixel by pixel.
  base::CBitmap MakeBitmap(int width, int height, COLORREF fill) {
    base::CBitmap bitmap(::CreateCompatibleBitmap(m_screen, width, height));
    base::CMemoryDc dc(m_screen);
    base::CSelection selection(dc.Get(), bitmap.Get());
    base::CBrush brush(::CreateSolidBrush(fill));
    const RECT all{0, 0, width, height};
    ::FillRect(dc.Get(), &all, brush.Get());
    return bitmap;
  }

  void SetPixels(const base::CBitmap& bitmap,
                 std::initializer_list<std::pair<POINT, COLORREF>> pixels) {
    base::CMemoryDc dc(m_screen);
    base::CSelection selection(dc.Get(), bitmap.Get());
    // Each pixel is set through a memory context with the bitmap selected, the same way CPixels
    // reads pixels back.
    for (const auto& [point, colour] : pixels) ::SetPixel(dc.Get(), point.x, point.y, colour);
  }

  // Reads pixels of a bitmap through a memory context.
  class CPixels {
   public:
    // m_dc is declared before m_selection, so the context exists when the bitmap is selected into
    // it, and the selection object is destroyed before the context.
    CPixels(HDC screen, const base::CBitmap& bitmap)
        : m_dc(screen), m_selection(m_dc.Get(), bitmap.Get()) {}
    COLORREF operator()(int x, int y) const { return ::GetPixel(m_dc.Get(), x, y); }

   private:
    base::CMemoryDc m_dc;
    base::CSelection m_selection;
  };

  static SIZE SizeOf(HBITMAP bitmap) {
    // Zero-initialised, so a failed GetObjectW gives a size of 0 x 0.
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    return SIZE{info.bmWidth, info.bmHeight};
  }

  std::unique_ptr<base::CWindowDc> m_screenDc;
  HDC m_screen = nullptr;
  std::filesystem::path m_folder;
  // Passed to every MakeThumbnail call; CellFollowsTheScaleFactor sets it to 1.5.
  float m_scale = 1.0f;  // display scale factor of the thumbnails made
};

TEST_F(Thumbnails, ReadsThePreviewThroughItsPalette) {
  PreviewPicture picture = MakeDrawingPicture(37, 21, 9, false);
  picture.At(0, 0) = kIndexRed;
  picture.At(36, 20) = kIndexBlue;
  picture.At(5, 3) = 200;  // from the colour cube part of the palette
  const std::wstring path = WriteSample(L"good.dwg", BuildDwgSample(picture, DwgVariant::kGood));
  base::CBitmap bitmap(ReadDwgPreview(m_screen, path.c_str()));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(SizeOf(bitmap.Get()).cx, 37);
  EXPECT_EQ(SizeOf(bitmap.Get()).cy, 21);
  {
    CPixels pixels(m_screen, bitmap);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        // The palette holds 0xRRGGBB values, red in the top byte; RGB reorders them into a
        // COLORREF for comparison.
        const uint32_t rgb = picture.palette[picture.At(x, y)];
        ASSERT_EQ(pixels(x, y), RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF)) << x << "," << y;
      }
    }
  }
}

TEST_F(Thumbnails, PngPreviewWhenThereIsNoUsableBitmap) {
  PreviewPicture picture = MakeDrawingPicture(37, 21, 9, true);
  picture.At(0, 0) = kIndexRed;
  picture.At(36, 20) = kIndexBlue;
  // Both variants must give the PNG picture; kPngAfterDepth24 has a bitmap entry the bitmap reader
  // refuses.
  for (DwgVariant variant : {DwgVariant::kPng, DwgVariant::kPngAfterDepth24}) {
    const std::wstring path = WriteSample(L"png.dwg", BuildDwgSample(picture, variant));
    base::CBitmap bitmap(ReadDwgPreview(m_screen, path.c_str()));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(SizeOf(bitmap.Get()).cx, 37);
    EXPECT_EQ(SizeOf(bitmap.Get()).cy, 21);
    CPixels pixels(m_screen, bitmap);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const uint32_t rgb = picture.palette[picture.At(x, y)];
        ASSERT_EQ(pixels(x, y), RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF)) << x << "," << y;
      }
    }
  }
}

TEST_F(Thumbnails, DamagedOrMissingDrawingsHaveNoPreview) {
  const PreviewPicture picture = MakeSolidPicture(20, 10, kIndexGreen);
  for (const DwgVariantName& entry : kDwgVariantNames) {
    const std::wstring path =
        WriteSample(L"variant.dwg", BuildDwgSample(picture, entry.variant, &picture));
    base::CBitmap bitmap(ReadDwgPreview(m_screen, path.c_str()));
    // The same five variants that succeed in the reader tests, whether by bitmap or by PNG, give a
    // picture here; every other named variant gives none.
    const bool expected =
        entry.variant == DwgVariant::kGood || entry.variant == DwgVariant::kBitmapLast ||
        entry.variant == DwgVariant::kTwoBitmaps || entry.variant == DwgVariant::kPng ||
        entry.variant == DwgVariant::kPngAfterDepth24;
    EXPECT_EQ(bool(bitmap), expected) << std::string(entry.name);
  }
  // A missing file and a folder path both give a null bitmap.
  EXPECT_EQ(ReadDwgPreview(m_screen, (m_folder / L"missing.dwg").c_str()), nullptr);
  EXPECT_EQ(ReadDwgPreview(m_screen, m_folder.c_str()), nullptr);  // a folder
}

TEST_F(Thumbnails, DrawingsOpenInAnotherProgramCanBeRead) {
  const std::wstring path =
      WriteSample(L"open.dwg", BuildDwgSample(MakeSolidPicture(8, 8, 1), DwgVariant::kGood));
  // This handle holds write access and shares read and write. Under Windows sharing rules, the
  // reader's own open succeeds only if it also allows writing.
  HANDLE writer =
      ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  base::CBitmap bitmap(ReadDwgPreview(m_screen, path.c_str()));
  EXPECT_TRUE(bitmap);
  ::CloseHandle(writer);
}

TEST_F(Thumbnails, SmallPictureIsCentredUnscaledAndLosesLastRowAndColumnToTheBands) {
  base::CBitmap source(MakeBitmap(62, 52, kWhite));
  // The red pixels at (61, 20) and (20, 51) lie in the source's last column and last row, which
  // the bands must cover; (1, 1) and (60, 50) stay visible.
  SetPixels(source, {{{1, 1}, kRed}, {{60, 50}, kPureBlue}, {{61, 20}, kRed}, {{20, 51}, kRed}});
  base::CBitmap thumbnail(MakeThumbnail(m_screen, source.Get(), 0, 0, m_scale));
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(SizeOf(thumbnail.Get()).cx, 132);
  EXPECT_EQ(SizeOf(thumbnail.Get()).cy, 80);
  {
    CPixels pixels(m_screen, thumbnail);
    // The source lands at (35, 14), so source (1, 1) appears at (36, 15) and (60, 50) at (95, 64).
    // The red last column and row would fall at x = 96 and y = 65, where black is expected.
    EXPECT_EQ(pixels(35, 14), kWhite);
    EXPECT_EQ(pixels(36, 15), kRed);
    EXPECT_EQ(pixels(95, 64), kPureBlue);
    EXPECT_EQ(pixels(60, 40), kWhite);
    EXPECT_EQ(pixels(34, 40), kBlack);  // left of the picture
    EXPECT_EQ(pixels(60, 13), kBlack);  // above it
    EXPECT_EQ(pixels(96, 34), kBlack);  // its last column is covered
    EXPECT_EQ(pixels(55, 65), kBlack);  // its last row is covered
    // Width and height arguments of 0 give the grid's blue frame.
    EXPECT_EQ(pixels(0, 0), kBlue);     // frame of the grid's cell
    EXPECT_EQ(pixels(131, 79), kBlue);
    EXPECT_EQ(pixels(66, 0), kBlue);
  }
  // The source is the caller's and unchanged.
  {
    CPixels pixels(m_screen, source);
    EXPECT_EQ(pixels(1, 1), kRed);
  }
}

TEST_F(Thumbnails, ExactFitStaysUnscaledOnePixelMoreShrinks) {
  struct Case {
    int width, height;
    RECT picture;  // expected placed rectangle
  };
  // The placed rectangles from PlaceThumbnail: an exact fit keeps 106 x 64, one column over
  // shrinks to 106 x 63, and one row over shrinks to 104 x 64 at x = 14.
  const Case cases[] = {
      {106, 64, {13, 8, 13 + 106, 8 + 64}},
      {107, 64, {13, 8, 13 + 106, 8 + 63}},
      {106, 65, {14, 8, 14 + 104, 8 + 64}},
  };
  for (const Case& c : cases) {
    base::CBitmap source(MakeBitmap(c.width, c.height, kWhite));
    base::CBitmap thumbnail(MakeThumbnail(m_screen, source.Get(), 0, 0, m_scale));
    ASSERT_TRUE(thumbnail);
    CPixels pixels(m_screen, thumbnail);
    const RECT& r = c.picture;
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    // Inside the picture the pixels are white; just left of it, just above it, and on its own last
    // column and row the expected colour is black.
    EXPECT_EQ(pixels(r.left, r.top), kWhite);
    EXPECT_EQ(pixels(r.right - 2, r.bottom - 2), kWhite);
    EXPECT_EQ(pixels(r.left - 1, r.top + 5), kBlack);
    EXPECT_EQ(pixels(r.left + 5, r.top - 1), kBlack);
    EXPECT_EQ(pixels(r.right - 1, r.top + 5), kBlack);  // last column covered
    EXPECT_EQ(pixels(r.left + 5, r.bottom - 1), kBlack);
  }
}

TEST_F(Thumbnails, BlackGroundIsCopiedWholeThreeDifferentCornersMeanWhiteGround) {
  // Black ground with a white last column (below its top pixel): copied as is.
  base::CBitmap black(MakeBitmap(20, 10, kBlack));
  // Column 19 is white only from y = 1 down, so the corners (0, 0), (19, 0) and (0, 9) all stay
  // black and the ground is black.
  for (int y = 1; y < 10; ++y) SetPixels(black, {{{19, y}, kWhite}});
  // The same with three different corners: taken as white ground, XOR and bands.
  base::CBitmap corners(MakeBitmap(20, 10, kBlack));
  for (int y = 1; y < 10; ++y) SetPixels(corners, {{{19, y}, kWhite}});
  // Red, green and blue corners all differ, so ThumbnailBackground picks white.
  SetPixels(corners, {{{0, 0}, kRed}, {{19, 0}, kGreen}, {{0, 9}, kPureBlue}});

  // 20 x 10 fits the box, so it is centred unscaled at (56, 35).
  const int x = (132 - 20) / 2, y = (80 - 10) / 2;
  base::CBitmap fromBlack(MakeThumbnail(m_screen, black.Get(), 0, 0, m_scale));
  base::CBitmap fromCorners(MakeThumbnail(m_screen, corners.Get(), 0, 0, m_scale));
  {
    CPixels pixels(m_screen, fromBlack);
    // No bands are painted on a black ground, so the white last column stays visible.
    EXPECT_EQ(pixels(x + 19, y + 5), kWhite);
    EXPECT_EQ(pixels(x + 19, y + 9), kWhite);
  }
  {
    CPixels pixels(m_screen, fromCorners);
    EXPECT_EQ(pixels(x, y), kRed);
    // On the white ground the right band turns column 19 black; column 18, black in the source, is
    // expected black as well.
    EXPECT_EQ(pixels(x + 19, y + 5), kBlack);
    EXPECT_EQ(pixels(x + 18, y + 5), kBlack);
  }
}

TEST_F(Thumbnails, EmptySourceGivesBlackFramedCellFrameColourFollowsHeight) {
  // A null source still gives a framed cell that is black inside; a height argument of 80 gives
  // the light grey frame.
  base::CBitmap grid(MakeThumbnail(m_screen, nullptr, 0, 0, m_scale));
  base::CBitmap dialog(MakeThumbnail(m_screen, nullptr, 80, 80, m_scale));
  ASSERT_TRUE(grid);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(SizeOf(dialog.Get()).cx, 80);
  {
    CPixels pixels(m_screen, grid);
    EXPECT_EQ(pixels(0, 40), kBlue);
    for (int y = 1; y < 79; y += 7) {
      for (int x = 1; x < 131; x += 5) ASSERT_EQ(pixels(x, y), kBlack) << x << "," << y;
    }
  }
  {
    CPixels pixels(m_screen, dialog);
    EXPECT_EQ(pixels(0, 40), kLightGrey);
    EXPECT_EQ(pixels(79, 79), kLightGrey);
    EXPECT_EQ(pixels(40, 40), kBlack);
  }
  // Without a device context no thumbnail is made.
  EXPECT_EQ(MakeThumbnail(nullptr, nullptr, 0, 0, m_scale), nullptr);
}

TEST_F(Thumbnails, CellFollowsTheScaleFactor) {
  m_scale = 1.5f;
  // 1.5 * 132 = 198 and 1.5 * 80 = 120, as ThumbnailCellSize computes.
  base::CBitmap thumbnail(MakeThumbnail(m_screen, nullptr, 0, 0, m_scale));
  EXPECT_EQ(SizeOf(thumbnail.Get()).cx, 198);
  EXPECT_EQ(SizeOf(thumbnail.Get()).cy, 120);
}

TEST_F(Thumbnails, NoPreviewPictureIsSharedAndSizedForTheBand) {
  HBITMAP first = GetNoPreviewBitmap(1.0f);
  ASSERT_NE(first, nullptr);
  // A second call returns the same handle, so the bitmap is kept and shared rather than loaded on
  // each call.
  EXPECT_EQ(GetNoPreviewBitmap(1.0f), first);
  // 62 x 52 at scale 1 is the no-preview picture placed at (35, 14) in the layout tests.
  EXPECT_EQ(SizeOf(first).cx, 62);
  EXPECT_EQ(SizeOf(first).cy, 52);
  // In a default cell it is centred at (35, 14) on its black ground.
  base::CBitmap thumbnail(MakeThumbnail(m_screen, first, 0, 0, m_scale));
  {
    CPixels pixels(m_screen, thumbnail);
    EXPECT_EQ(pixels(35, 14), kBlack);
    EXPECT_EQ(pixels(0, 0), kBlue);
  }
}

}  // namespace
}  // namespace dx
