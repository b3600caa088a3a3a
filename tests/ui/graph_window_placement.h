// For the plot and table windows, whose logic counts heights without the
// bottom strip: reading the position and size and placing the window with
// them must keep its size, however often it is done.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <cstdint>

namespace morlan::test {

// `logic` offers getPosition, getSize and SetSize (a Graph or a
// SpreadSheet) over `window`.
template <class Logic>
void ExpectPlacingWithItsOwnSizeKeepsIt(Logic& logic, const QWidget& window) {
  const QSize first = window.frameGeometry().size();
  for (int round = 0; round < 3; ++round) {
    std::int16_t top = 0, left = 0, width = 0, height = 0;
    logic.getPosition(top, left);
    logic.getSize(width, height);
    logic.SetSize(top, left, width, height);
    EXPECT_EQ(window.frameGeometry().size(), first) << "round " << round;
  }
}

}  // namespace morlan::test
