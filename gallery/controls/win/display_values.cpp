/*
 * Builds the six shared fonts of CDisplayValues from the scale's base height and loads its sprite
 * sheet through GDI+.
 */
#include "gallery/controls/win/display_values.h"

// GDI+ headers rely on the min and max macros that NOMINMAX removes.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "shared/base/wide_text.h"

namespace dx {
namespace {

// Every shared font uses the same face and pitch and differs only in height, weight and underline.
base::CFont MakeSharedFont(int height, int weight, bool underlined) {
  return base::CFont(::CreateFontW(height, 0, 0, 0, weight, FALSE, underlined ? TRUE : FALSE, FALSE,
                                   0 /* ANSI_CHARSET */, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   PROOF_QUALITY, VARIABLE_PITCH | FF_ROMAN, L"微软雅黑"));
}

}  // namespace

CDisplayValues::CDisplayValues() {
  // Until Apply replaces the whole scale, the band suffix is "_1".
  m_scale.skinSuffix = u"_1";
}

CDisplayValues::~CDisplayValues() = default;

void CDisplayValues::Apply(const gallery::DisplayScale& scale) {
  m_scale = scale;
  const int height = scale.baseFontHeight;
  m_normal = MakeSharedFont(height, FW_NORMAL, false);
  m_underlined = MakeSharedFont(height, FW_NORMAL, true);
  m_bold = MakeSharedFont(height, FW_BOLD, false);
  // Larger fonts step up from the base height: medium +2, large +4, title +12. For example, base
  // 12 gives 14, 16 and 24.
  m_medium = MakeSharedFont(height + 2, FW_NORMAL, false);
  m_large = MakeSharedFont(height + 4, FW_NORMAL, false);
  m_title = MakeSharedFont(height + 12, FW_NORMAL, false);
}

bool CDisplayValues::LoadSpriteSheet(const std::u16string& path) {
  auto image = std::make_unique<Gdiplus::Image>(base::AsWide(path));
  // A failed read also drops any earlier sheet, so SpriteSheet() returns null afterwards.
  if (image->GetLastStatus() != Gdiplus::Ok) {
    m_spriteSheet.reset();
    return false;
  }
  m_spriteSheet = std::move(image);
  return true;
}

HFONT CDisplayValues::OrGuiFont(const base::CFont& font) {
  // A null CFont, because Apply never ran or CreateFontW failed, falls back to the stock GUI font.
  return font ? font.Get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace dx
