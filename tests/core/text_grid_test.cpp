#include "core/text_grid.h"

#include <gtest/gtest.h>

namespace morlan {
namespace {

TEST(TextGrid, KeepsTextsInsideANewExtent) {
  TextGrid g(3, 3);
  g.SetTextAt(1, 1, "a");
  g.SetTextAt(2, 2, "b");
  g.SetCols(2);
  g.SetRows(5);
  EXPECT_EQ(g.TextAt(1, 1), "a");
  EXPECT_EQ(g.TextAt(2, 2), "");
  g.SetCols(3);
  EXPECT_EQ(g.TextAt(2, 2), "") << "a cell outside the extent is gone, not remembered";
  EXPECT_EQ(g.Rows(), 5);
}

TEST(TextGrid, AddressesThroughTheCurrentCellAndCollapsesTheSelection) {
  TextGrid g(4, 4);
  g.SetRow(2);
  g.SetCol(3);
  g.SetSelectionEnd(3, 3);
  g.SetText("x");
  EXPECT_EQ(g.TextAt(2, 3), "x");
  EXPECT_EQ(g.RowSel(), 3);
  g.SetRow(1);
  EXPECT_EQ(g.RowSel(), 1);
  EXPECT_EQ(g.ColSel(), 3);
}

TEST(TextGrid, IgnoresCellsOutsideTheGrid) {
  TextGrid g(2, 2);
  g.SetRow(5);
  g.SetCol(-1);
  g.SetText("lost");
  EXPECT_EQ(g.Text(), "");
  EXPECT_EQ(g.TextAt(5, -1), "");
  EXPECT_EQ(g.ColWidth(7), 0);
}

TEST(TextGrid, AnnouncesChangesOnceRedrawIsBackOn) {
  TextGrid g(3, 3);
  std::vector<GridChange::Kind> seen;
  const int id = g.AddListener([&](const GridChange& c) { seen.push_back(c.kind); });
  g.SetTextAt(1, 1, "a");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], GridChange::Kind::Cell);
  g.SetRedraw(false);
  g.SetTextAt(1, 2, "b");
  g.SetTextAt(2, 2, "c");
  EXPECT_EQ(seen.size(), 1u);
  g.SetRedraw(true);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], GridChange::Kind::Reset);
  g.RemoveListener(id);
  g.SetTextAt(0, 0, "z");
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace morlan
