// Every window the program places, at the places and sizes it asks for,
// ends inside the screen's available area, at scale 1 and 2.
#include "core/window_placement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morlan {
namespace {

bool Contains(const PixelRect& area, const PixelRect& w) {
  return w.x >= area.x && w.y >= area.y && w.x + w.width <= area.x + area.width &&
         w.y + w.height <= area.y + area.height;
}

TEST(WindowPlacement, MovesJustInsideAndShrinksOnlyWhatCannotFit) {
  const PixelRect area{0, 24, 800, 576};  // a panel above
  struct Case {
    PixelRect asked, placed;
  };
  const Case cases[] = {
      {{10, 30, 200, 100}, {10, 30, 200, 100}},    // inside: unchanged
      {{700, 30, 200, 100}, {600, 30, 200, 100}},  // past the right edge
      {{10, 0, 200, 100}, {10, 24, 200, 100}},     // under the panel
      {{-50, 550, 200, 100}, {0, 500, 200, 100}},  // past the left and bottom edges
      {{10, 30, 900, 700}, {0, 24, 800, 576}},     // larger than the area
  };
  for (const Case& c : cases) EXPECT_EQ(KeepInside(c.asked, area), c.placed);
}

// The windows as the program places them (twips: top, left, width, height)
// on a 1920 x 1200 screen at scale 1 and 2 (96 dpi; 15 twips per pixel).
TEST(WindowPlacement, EveryWindowOfTheProgramStaysInSightAtScaleOneAndTwo) {
  struct Twips {
    int top, left, width, height;
  };
  const Twips windows[] = {
      {0, 6500, 8160, 9750},     // main window
      {0, 1000, 5000, 5380},     // Graph1
      {5000, 1000, 5000, 5380},  // Graph2
      {5000, 7000, 4250, 3200},  // analyzers
      {1000, 5000, 3645, 5085},  // settings
      {0, 14660, 6000, 4000},    // table windows, right of the main window
      {5000, 14660, 6000, 4000},
  };
  for (const int scale : {1, 2}) {
    const PixelRect screen{0, 0, 1920 / scale, 1200 / scale};
    for (const Twips& t : windows) {
      const PixelRect asked{t.left / 15, t.top / 15, t.width / 15, t.height / 15};
      const PixelRect placed = KeepInside(asked, screen);
      EXPECT_TRUE(Contains(screen, placed)) << scale << ": " << t.left << "," << t.top;
    }
  }
}

}  // namespace
}  // namespace morlan
