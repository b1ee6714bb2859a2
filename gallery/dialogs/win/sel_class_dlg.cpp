/*
 * Implements the library selector. OnInitDialog creates ten fixed library cards and reads the
 * chosen list. BuildCatalogueButtons then makes one card per catalogue entry. LayOut places
 * everything from m_shown and resizes the dialog. Pressing a chosen card removes that library, and
 * pressing a catalogue card adds it. Both go back through LayOut, with repeated presses within 500
 * ms ignored. Done either writes the list and ends with OK, or reloads the catalogue when it is
 * empty.
 */
#include "gallery/dialogs/win/sel_class_dlg.h"

#include <algorithm>
#include <cwchar>

#include "gallery/controls/win/pop_tip_dlg.h"
#include "gallery/controls/win/skin_drawing.h"
#include "gallery/dialogs/sel_class_rules.h"
#include "shared/base/path_check.h"
#include "shared/base/wide_text.h"

namespace dx {
namespace {

constexpr int kWidth = 980;
constexpr int kHeight = 590;
constexpr DWORD kPressIntervalMs = 500;
constexpr COLORREF kSectionBar = RGB(195, 197, 199);
constexpr COLORREF kHintColour = RGB(153, 153, 153);

// Accepts a press unless one of its kind was accepted less than 500 ms ago.
bool AcceptPress(DWORD* last, bool* any) {
  const DWORD now = ::GetTickCount();
  if (*any && now - *last < kPressIntervalMs) return false;
  *any = true;
  *last = now;
  return true;
}

}  // namespace

CSelClassDlg::CSelClassDlg(const CDisplayValues& display, HWND parent)
    : CSkinDialog(display, kSelClassTemplate, parent, kWidth, kHeight, RGB(136, 136, 136)) {}

CSelClassDlg::~CSelClassDlg() = default;

bool CSelClassDlg::InShownList(const std::u16string& name) const {
  return std::find(m_shown.begin(), m_shown.end(), name) != m_shown.end();
}

void CSelClassDlg::PlaceCard(HWND card, int x, int y, int width, int height) const {
  ::MoveWindow(card, m_display.Scaled(x), m_display.Scaled(y), m_display.Scaled(width),
               m_display.Scaled(height), FALSE);
}

bool CSelClassDlg::OnInitDialog() {
  SetUpFrame(kCloseId, m_display.Scaled(kWidth - 24), m_display.Scaled(7));
  framework::ControlSpec spec;
  spec.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  spec.id = kDoneId;
  spec.text = L"完成";
  m_doneButton.Create(Handle(), spec);
  // Cards 0 and 1 are the two fixed entries, visible but disabled so they send no command. Cards 2
  // to 9 stay hidden until LayOut fills them, so at most eight chosen libraries can appear.
  for (size_t k = 0; k < m_libraryButtons.size(); ++k) {
    m_libraryButtons[k] = std::make_unique<CSelTypeclassButton>(m_display);
    spec.id = kFirstLibraryId + int(k);
    spec.text = k == 0 ? L"最近使用" : k == 1 ? L"我的收藏" : L"";
    spec.style = WS_CHILD | (k < 2 ? WS_VISIBLE | WS_DISABLED : 0);
    m_libraryButtons[k]->Create(Handle(), spec);
  }
  // Read before the catalogue cards are built, so LayOut can leave out the libraries already
  // chosen.
  m_shown = ReadShowList(m_showListPath);
  BuildCatalogueButtons();
  LayOut();
  return true;
}

void CSelClassDlg::BuildCatalogueButtons() {
  // Old cards are destroyed before rebuilding. Each new card's id is kFirstCatalogueId plus its
  // catalogue index, so a command id maps straight back to m_catalogue.
  for (auto& button : m_catalogueButtons) button->Destroy();
  m_catalogueButtons.clear();
  m_descriptions.clear();
  for (const SelectorLibrary& library : m_catalogue) {
    // If two libraries share a name, the later description is kept.
    m_descriptions[library.name] = library.describe;
    auto button = std::make_unique<CSelTypeclassButton>(m_display);
    framework::ControlSpec spec;
    spec.style = WS_CHILD | WS_TABSTOP;
    spec.id = kFirstCatalogueId + int(m_catalogueButtons.size());
    spec.text = base::ToWide(library.name);
    button->Create(Handle(), spec);
    button->SetCatalogue(true);
    button->SetSecondText(base::ToWide(library.describe));
    m_catalogueButtons.push_back(std::move(button));
  }
  // An empty catalogue turns Done into the reload button until a reload brings libraries back.
  m_reloadWanted = m_catalogue.empty();
  m_doneButton.SetType(m_reloadWanted ? 50 : 52);
  m_doneButton.SetText(m_reloadWanted ? L"重新加载" : L"完成");
}

void CSelClassDlg::LayOut() {
  for (size_t k = 0; k < m_libraryButtons.size(); ++k) {
    CSelTypeclassButton& button = *m_libraryButtons[k];
    // Card k shows m_shown[k - 2]. For example, with three chosen libraries, cards 2 to 4 are
    // filled and cards 5 to 9 are hidden.
    const bool chosen = k >= 2 && k - 2 < m_shown.size();
    if (chosen) {
      const std::u16string& name = m_shown[k - 2];
      button.SetText(base::ToWide(name));
      auto description = m_descriptions.find(name);
      // A chosen library missing from the current catalogue is still shown, with an empty second
      // line.
      button.SetSecondText(description == m_descriptions.end() ? L""
                                                               : base::ToWide(description->second));
    }
    const CardPlace place = CSelectorLayout::LibraryCard(k);
    PlaceCard(button.Handle(), place.x, place.y, place.width, place.height);
    button.Show(k < 2 || chosen ? SW_SHOW : SW_HIDE);
    button.Invalidate();
  }
  size_t shownCards = 0;
  // The first pass hides every catalogue card and counts those to be offered, which the layout
  // needs before any card is placed.
  for (size_t i = 0; i < m_catalogueButtons.size(); ++i) {
    // A library that cannot be a folder name is never offered.
    const bool offered = base::IsSafeName(m_catalogue[i].name) && !InShownList(m_catalogue[i].name);
    m_catalogueButtons[i]->Show(SW_HIDE);
    if (offered) ++shownCards;
  }
  const CSelectorLayout layout(m_shown.size(), shownCards);
  m_secondRow = layout.SecondRow();
  m_extraHeight = layout.ExtraHeight();
  size_t card = 0;
  for (size_t i = 0; i < m_catalogueButtons.size(); ++i) {
    // Uses the same test as the counting pass, so the card numbers run from 0 up to shownCards
    // minus 1, with no gaps.
    if (!base::IsSafeName(m_catalogue[i].name) || InShownList(m_catalogue[i].name)) continue;
    const CardPlace place = layout.CatalogueCard(card++);
    PlaceCard(m_catalogueButtons[i]->Handle(), place.x, place.y, place.width, place.height);
    m_catalogueButtons[i]->Show(SW_SHOW);
  }
  ::MoveWindow(m_doneButton.Handle(), m_display.Scaled(820) / 2,
               m_display.Scaled(layout.DoneButtonTop()), m_display.Scaled(160),
               m_display.Scaled(36), FALSE);
  RECT window;
  ::GetWindowRect(Handle(), &window);
  ::SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left,
                 m_display.Scaled(layout.DialogHeight()), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(Handle(), nullptr, FALSE);
}

void CSelClassDlg::RemoveLibrary(size_t index) {
  if (index >= m_shown.size()) return;
  // The old row state is remembered so the band between logical y 200 and 300 is invalidated when
  // removing a library changes the number of rows.
  const bool secondRow = m_secondRow;
  m_shown.erase(m_shown.begin() + std::ptrdiff_t(index));
  LayOut();
  if (secondRow != m_secondRow) {
    const RECT area = m_display.ScaledRect(0, 200, kWidth, 300);
    ::InvalidateRect(Handle(), &area, FALSE);
  }
}

void CSelClassDlg::AddLibrary(size_t catalogueIndex) {
  if (catalogueIndex >= m_catalogue.size()) return;
  const std::u16string& name = m_catalogue[catalogueIndex].name;
  // Libraries that are unsafe as folder names or already chosen are ignored, matching the cards
  // LayOut offers.
  if (!base::IsSafeName(name) || InShownList(name)) return;
  // At the limit the catalogue card stays visible and a modal message names the maximum instead.
  if (m_shown.size() >= kMaxChosenLibraries) {
    CPopTipDlg message(m_display, Handle());
    wchar_t text[64];
    std::swprintf(text, 64, L"最多可添加%d个分类", int(kMaxChosenLibraries));
    message.Configure(L"Tesselo", false, text, L"", L"确定", L"");
    message.DoModal();
    return;
  }
  m_catalogueButtons[catalogueIndex]->Show(SW_HIDE);
  m_shown.push_back(name);
  LayOut();
}

void CSelClassDlg::Reload() {
  // Without a reload callback, the same catalogue is rebuilt.
  if (m_reload) m_catalogue = m_reload();
  BuildCatalogueButtons();
  LayOut();
  ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CSelClassDlg::OnCommand(UINT command, UINT, HWND) {
  const int id = int(command);
  if (id == kCloseId) {
    EndDialog(IDCANCEL);
  } else if (id == kDoneId) {
    if (m_reloadWanted) {
      Reload();
      return;
    }
    // Nothing is reported when the file cannot be written; the old one stays whole.
    WriteShowList(m_showListPath, m_shown);
    EndDialog(IDOK);
  } else if (id >= kFirstLibraryId + 2 && id < kFirstLibraryId + int(m_libraryButtons.size())) {
    if (AcceptPress(&m_lastLibraryPress, &m_anyLibraryPress)) {
      RemoveLibrary(size_t(id - kFirstLibraryId - 2));
    }
  } else if (id >= kFirstCatalogueId &&
             id < kFirstCatalogueId + int(m_catalogueButtons.size())) {
    if (AcceptPress(&m_lastCataloguePress, &m_anyCataloguePress)) {
      // The catalogue index is id minus kFirstCatalogueId; for example, id 2003 adds
      // m_catalogue[3].
      AddLibrary(size_t(id - kFirstCatalogueId));
    }
  }
}

// A press anywhere on the dialog body drags it.
bool CSelClassDlg::OnLButtonDown(UINT, POINT) {
  StartDrag();
  return true;
}

bool CSelClassDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC target = ::BeginPaint(Handle(), &paint);
  RECT client;
  ::GetClientRect(Handle(), &client);
  {
    COffscreen offscreen(target, client);
    HDC dc = offscreen.Dc();
    PaintFrame(dc, L"Tesselo", m_display.ScaledRect(8, 6, 104, 26));
    constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    constexpr UINT kLeft = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    DrawLabel(dc, L"选择图库", m_display.ScaledRect(0, 62, kWidth, 102), m_display.TitleFont(),
              kTextColour, kCentred);
    DrawLabel(dc, L"我的图库", m_display.ScaledRect(40, 103, kWidth, 143), m_display.LargeFont(),
              kTextColour, kLeft);
    FillSolid(dc, m_display.ScaledRect(31, 114, 34, 131), kSectionBar);
    // With a second row of chosen cards, everything from "更多图库" down moves 60 logical pixels
    // lower.
    const int m = m_secondRow ? 60 : 0;
    const RECT more = m_display.ScaledRect(40, 224 + m, kWidth, 264 + m);
    DrawLabel(dc, L"更多图库", more, m_display.LargeFont(), kTextColour, kLeft);
    SIZE moreSize{};
    {
      base::CSelection font(dc, m_display.LargeFont());
      ::GetTextExtentPoint32W(dc, L"更多图库", 4, &moreSize);
    }
    DrawLabel(dc, L"（点击添加图库）", RECT{more.left + moreSize.cx, more.top, more.right, more.bottom},
              m_display.MediumFont(), kHintColour, kLeft);
    FillSolid(dc, m_display.ScaledRect(31, 236 + m, 34, 253 + m), kSectionBar);
    // The note fills the area where catalogue cards would be while the catalogue is empty.
    if (m_reloadWanted) {
      const RECT note = m_display.ScaledRect(32, 274 + m, 952, 484 + m);
      FillSolid(dc, note, kBandColour);
      DrawLabel(dc, L"图库获取失败，请先检查网络", note, m_display.NormalFont(), kTextColour,
                kCentred);
    }
  }
  ::EndPaint(Handle(), &paint);
  return true;
}

}  // namespace dx
