// CSelClassDlg (dialog template 136): the library selector. Besides the two fixed entries
// "最近使用" and "我的收藏" the user chooses up to eight libraries of the catalogue; "完成"
// writes the choice to Show.xml and ends with OK, the close button ends with Cancel. When
// the catalogue is empty the done button reads "重新加载" and fetches it again.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gallery/dialogs/win/skin_dialog.h"

namespace dx {

inline constexpr UINT kSelClassTemplate = 136;

// A library of the catalogue as the selector shows it.
struct SelectorLibrary {
  std::u16string name;
  std::u16string describe;
};

class CSelClassDlg : public CSkinDialog {
 public:
  enum : int { kDoneId = 999, kCloseId = 1000, kFirstLibraryId = 1001, kFirstCatalogueId = 2000 };

  explicit CSelClassDlg(const CDisplayValues& display, HWND parent = nullptr);
  ~CSelClassDlg() override;

  // Where Show.xml is read and written (data folder + "\Blocara\Show.xml").
  void SetShowListPath(const std::u16string& path) { m_showListPath = path; }
  void SetCatalogue(std::vector<SelectorLibrary> catalogue) { m_catalogue = std::move(catalogue); }
  // Fetches the catalogue again ("重新加载"); returns it, empty when that failed.
  void SetReload(std::function<std::vector<SelectorLibrary>()> reload) {
    m_reload = std::move(reload);
  }

  const std::vector<std::u16string>& ShownList() const { return m_shown; }
  bool SecondRow() const { return m_secondRow; }
  bool ReloadWanted() const { return m_reloadWanted; }

 protected:
  bool OnInitDialog() override;
  void OnCommand(UINT id, UINT notifyCode, HWND control) override;
  bool OnPaint() override;
  bool OnLButtonDown(UINT keys, POINT point) override;

 private:
  void BuildCatalogueButtons();
  void LayOut();
  void RemoveLibrary(size_t index);
  void AddLibrary(size_t catalogueIndex);
  void Reload();
  bool InShownList(const std::u16string& name) const;
  void PlaceCard(HWND card, int x, int y, int width, int height) const;

  std::u16string m_showListPath;
  std::vector<SelectorLibrary> m_catalogue;
  std::function<std::vector<SelectorLibrary>()> m_reload;
  std::vector<std::u16string> m_shown;
  std::map<std::u16string, std::u16string> m_descriptions;
  std::array<std::unique_ptr<CSelTypeclassButton>, 10> m_libraryButtons;
  std::vector<std::unique_ptr<CSelTypeclassButton>> m_catalogueButtons;
  CSkinButton m_doneButton{m_display, 52};
  bool m_secondRow = false;
  bool m_reloadWanted = false;
  int m_extraHeight = 0;
  // Presses of the two kinds of card closer than 500 ms to the last accepted one count once.
  DWORD m_lastLibraryPress = 0;
  DWORD m_lastCataloguePress = 0;
  bool m_anyLibraryPress = false;
  bool m_anyCataloguePress = false;
};

}  // namespace dx
