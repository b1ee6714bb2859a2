// Rules of the library selector: which libraries Show.xml lists, and where the library
// cards, the catalogue cards and the done button go. Positions are logical units.
#pragma once

#include <string>
#include <vector>

namespace dx {

// The libraries the user can choose besides the two fixed entries.
inline constexpr size_t kMaxChosenLibraries = 8;
inline constexpr size_t kLibraryButtons = 10;  // the two fixed entries and eight libraries
inline constexpr size_t kCardsPerRow = 6;

// The "item" texts of Show.xml below "root", in order, without empty, repeated or unsafe
// names and at most eight; empty when the file cannot be read or is not well-formed.
std::vector<std::u16string> ReadShowList(const std::u16string& showXmlPath);

// Writes a new Show.xml (root "root", one "item" per library) in place of the old one in
// one step, creating its folder when missing. False when nothing was written.
bool WriteShowList(const std::u16string& showXmlPath, const std::vector<std::u16string>& names);

struct CardPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class CSelectorLayout {
 public:
  // `chosen`: libraries in the shown list; `catalogueCards`: catalogue entries shown as
  // cards (those not chosen yet).
  CSelectorLayout(size_t chosen, size_t catalogueCards);

  // More than six library cards (the fixed two included) need a second row.
  bool SecondRow() const { return m_secondRow; }
  // What the second row adds to everything below it: 60 or 0.
  int RowShift() const { return m_secondRow ? 60 : 0; }
  // Extra height for catalogue rows beyond those the dialog holds.
  int ExtraHeight() const { return m_extraHeight; }
  int DialogHeight() const { return 590 + m_extraHeight; }
  // Library card k (0 and 1 are the fixed entries).
  static CardPlace LibraryCard(size_t k);
  // The k-th shown catalogue card.
  CardPlace CatalogueCard(size_t k) const;
  int MoreSectionTop() const { return 224 + RowShift(); }
  int DoneButtonTop() const { return 523 + m_extraHeight; }

 private:
  bool m_secondRow;
  int m_extraHeight;
};

}  // namespace dx
