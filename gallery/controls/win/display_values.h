// The display values of one running gallery: the scale factor, the skin band (suffix and
// picture scale), the six shared fonts and the skin sprite sheet. The main dialog owns the
// one store and hands it by reference to every window it makes; the windows only read it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "gallery/app/core/display_scale.h"
#include "shared/base/gdi_object_win32.h"

namespace Gdiplus {
class Image;
}

namespace dx {

class CDisplayValues {
 public:
  // Scale 1, band "_1", no fonts of its own (the system's GUI font stands in), no sheet.
  CDisplayValues();
  ~CDisplayValues();
  CDisplayValues(const CDisplayValues&) = delete;
  CDisplayValues& operator=(const CDisplayValues&) = delete;

  // Takes the scale and its band and makes the shared fonts for its base height.
  void Apply(const gallery::DisplayScale& scale);
  // The sprite sheet picture (GDI+ must be running); false, and no sheet, when it cannot
  // be read.
  bool LoadSpriteSheet(const std::u16string& path);

  float Scale() const { return m_scale.scale; }
  float PictureScale() const { return m_scale.pictureScale; }
  const std::u16string& SkinSuffix() const { return m_scale.skinSuffix; }

  // Logical to device pixels: multiplied by the scale factor, truncated.
  int Scaled(int logical) const { return int(float(logical) * m_scale.scale); }
  RECT ScaledRect(int left, int top, int right, int bottom) const {
    return RECT{Scaled(left), Scaled(top), Scaled(right), Scaled(bottom)};
  }

  HFONT NormalFont() const { return OrGuiFont(m_normal); }
  HFONT UnderlinedFont() const { return OrGuiFont(m_underlined); }
  HFONT BoldFont() const { return OrGuiFont(m_bold); }
  HFONT MediumFont() const { return OrGuiFont(m_medium); }
  HFONT LargeFont() const { return OrGuiFont(m_large); }
  HFONT TitleFont() const { return OrGuiFont(m_title); }
  // Null when no sheet is loaded.
  Gdiplus::Image* SpriteSheet() const { return m_spriteSheet.get(); }

 private:
  static HFONT OrGuiFont(const base::CFont& font);

  gallery::DisplayScale m_scale;
  base::CFont m_normal;
  base::CFont m_underlined;
  base::CFont m_bold;
  base::CFont m_medium;
  base::CFont m_large;
  base::CFont m_title;
  std::unique_ptr<Gdiplus::Image> m_spriteSheet;
};

}  // namespace dx
