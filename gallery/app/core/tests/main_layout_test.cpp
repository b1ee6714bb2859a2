/*
 * The main layout's rectangles are checked against fixed numbers: the first and last buttons of
 * each category row with and without favourites, that no row reaches into the grid below it, the
 * grid top on either side of nine categories, and the sidebar with the add-library position.
 */
#include "gallery/app/core/main_layout.h"

#include <gtest/gtest.h>

namespace gallery {
namespace {

TEST(MainLayout, CategoryRowsAndGrid) {
  EXPECT_EQ(CategoryButtonRect(0, false), (LogicalRect{116, 41, 181, 65}));
  EXPECT_EQ(CategoryButtonRect(8, false), (LogicalRect{660, 41, 725, 65}));
  EXPECT_EQ(CategoryButtonRect(9, false), (LogicalRect{116, 76, 181, 100}));
  EXPECT_EQ(CategoryButtonRect(17, false), (LogicalRect{660, 76, 725, 100}));
  // Below the favourites tools (41-65), each row keeps clear of the grid below it.
  EXPECT_EQ(CategoryButtonRect(0, true), (LogicalRect{116, 76, 181, 100}));
  EXPECT_EQ(CategoryButtonRect(9, true), (LogicalRect{116, 111, 181, 135}));
  // With favourites shown, row one ends at 100 against a grid top of 110, and row two ends at 135
  // against 144.
  EXPECT_LE(CategoryButtonRect(8, true).bottom, GridRect(9, true).top);
  EXPECT_LE(CategoryButtonRect(17, true).bottom, GridRect(18, true).top);
  EXPECT_LE(CategoryButtonRect(17, false).bottom, GridRect(18, false).top);
  struct Case {
    size_t categories;
    bool favourites;
    LogicalRect grid;
  };
  const Case cases[] = {
      {0, false, {113, 72, 730, 415}},   {9, false, {113, 72, 730, 415}},
      {10, false, {113, 106, 730, 415}}, {18, false, {113, 106, 730, 415}},
      {3, true, {113, 110, 730, 415}},   {12, true, {113, 144, 730, 415}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GridRect(c.categories, c.favourites), c.grid) << c.categories << c.favourites;
  }
}

TEST(MainLayout, Sidebar) {
  EXPECT_EQ(LibraryButtonRect(0), (LogicalRect{1, 137, 112, 167}));
  EXPECT_EQ(LibraryButtonRect(8), (LogicalRect{1, 385, 112, 415}));
  EXPECT_EQ(AddLibraryTop(0), 137);
  EXPECT_EQ(AddLibraryTop(1), 168);
  // Nine buttons put the last bottom at 415, so the add-library button starts at 416.
  EXPECT_EQ(AddLibraryTop(9), 416);
}

}  // namespace
}  // namespace gallery
