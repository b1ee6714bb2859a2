// Owner-drawn buttons in the gallery's flat look.
//
// CSkinButton draws one of fifteen looks ("types", see Draw) from its text,
// its state and a cell of the skin sprite sheet. CSubclassButton is a
// category tab with an underline; CSelTypeclassButton a library card.
#pragma once

#include <windows.h>

#include <string>

#include "gallery/controls/skin_cells.h"
#include "gallery/controls/win/display_values.h"
#include "shared/framework/control.h"

namespace dx {

class CSkinButton : public framework::CSubclassWnd {
 public:
  // The display must outlive the button.
  explicit CSkinButton(const CDisplayValues& display, int type = 1)
      : m_display(display), m_type(type) {}

  // A new owner-drawn button; the position it gives is in logical units.
  bool Create(HWND parent, const framework::ControlSpec& spec);
  // Takes over an existing button (e.g. from a dialog template).
  bool Attach(HWND button);

  void SetType(int type) { m_type = type; }
  int Type() const { return m_type; }
  void SetSkinCell(const SkinCell& cell) { m_cell = cell; }
  void SetSelected(bool selected);
  bool IsSelected() const { return m_selected; }
  bool IsHovered() const { return m_hovered; }

  bool OnReflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The whole look, painted off screen; `client` starts at (0, 0).
  virtual void Draw(HDC dc, const RECT& client, bool enabled);
  // The cursor the button class shows while the mouse is at `point`.
  virtual HCURSOR CursorAt(POINT point);
  // Called on every mouse move over the button, before the hover handling.
  virtual void OnMouseOver(POINT point) { (void)point; }

  std::wstring Text() const { return GetText(); }
  bool HoveredOrSelected() const { return m_hovered || m_selected; }
  // The 15s x 15s icon of the cell.
  void DrawIcon(HDC dc, int x, int y, bool second) const;

  const CDisplayValues& m_display;

 private:
  int m_type;
  bool m_hovered = false;
  bool m_selected = false;
  SkinCell m_cell;
};

// A category tab: text only, underlined in blue while selected. A double-click
// posts the gallery action 2 with the button object in lParam to the parent.
class CSubclassButton : public CSkinButton {
 public:
  explicit CSubclassButton(const CDisplayValues& display) : CSkinButton(display, 1) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Draw(HDC dc, const RECT& client, bool enabled) override;
};

// A library card of the library selector: the library's own card with a
// remove icon on hover, or a catalogue card ("+ name") to add it.
class CSelTypeclassButton : public CSkinButton {
 public:
  explicit CSelTypeclassButton(const CDisplayValues& display) : CSkinButton(display, 1) {}

  void SetSecondText(const std::wstring& text) { m_secondText = text; }
  void SetCatalogue(bool catalogue) { m_catalogue = catalogue; }
  bool IsOverRemoveIcon() const { return m_overRemoveIcon; }

 protected:
  void Draw(HDC dc, const RECT& client, bool enabled) override;
  HCURSOR CursorAt(POINT point) override;
  void OnMouseOver(POINT point) override;

 private:
  bool InRemoveIcon(POINT point) const;

  std::wstring m_secondText;
  bool m_catalogue = false;
  bool m_overRemoveIcon = false;
};

}  // namespace dx
