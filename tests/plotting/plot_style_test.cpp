#include "plotting/plot_style.h"

#include <gtest/gtest.h>

namespace morlan {
namespace {

struct StepCase {
  double b;
  double step;
};

TEST(GridStep, GivesOneToFiveIntervals) {
  const StepCase cases[] = {
      {6e-8, 2e-8}, {5e-8, 1e-8}, {0.3, 0.1}, {100, 20}, {0, 1}, {7e-6, 2e-6}, {1, 1}, {3.3, 1},
  };
  for (const StepCase& c : cases) EXPECT_EQ(GridStep(0, c.b), c.step) << "range " << c.b;
  EXPECT_EQ(GridStep(0.3, 0), 0.1) << "the order of the ends does not matter";
}

struct ColourCase {
  int j;
  int marker[3];
  int line[3];
};

TEST(ColumnColours, RunFromBlueThroughGreenToRedForFourColumns) {
  const ColourCase cases[] = {
      {1, {72, 152, 200}, {64, 112, 144}},
      {2, {80, 208, 112}, {64, 160, 88}},
      {3, {200, 216, 88}, {160, 176, 64}},
      {4, {224, 96, 96}, {192, 64, 64}},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(MarkerColour(c.j, 4), RgbColour(c.marker[0], c.marker[1], c.marker[2])) << "column " << c.j;
    EXPECT_EQ(LineColour(c.j, 4), RgbColour(c.line[0], c.line[1], c.line[2])) << "column " << c.j;
  }
}

TEST(ColumnColours, TurnNearlyWhiteFromTheFourteenthOfTwentyColumns) {
  for (int j = 14; j <= 20; ++j) {
    const Colour c = MarkerColour(j, 20);
    EXPECT_GE(RedOf(c), 224) << j;
    EXPECT_GE(GreenOf(c), 224) << j;
    EXPECT_GE(BlueOf(c), 224) << j;
  }
}

TEST(HlsColor, GivesGreyWithoutSaturationAndCutsComponentsAt255) {
  EXPECT_EQ(HlsColor(100, 10, 0), RgbColour(80, 80, 80));
  EXPECT_EQ(HlsColor(100, 40, 0), RgbColour(255, 255, 255));
  // Hue 0: red holds at m2, green (hue -64) and blue rest at m1 = 0.
  EXPECT_EQ(HlsColor(0, 16, 32), RgbColour(255, 0, 0));
}

TEST(HlsComponent, RisesHoldsFallsAndRests) {
  EXPECT_EQ(HlsComponent(0, 0, 32), 0);
  EXPECT_EQ(HlsComponent(16, 0, 32), 16);
  EXPECT_EQ(HlsComponent(1, 0, 16), 0) << "half goes to the even neighbour";
  EXPECT_EQ(HlsComponent(3, 0, 16), 2) << "1.5 goes to 2";
  EXPECT_EQ(HlsComponent(60, 0, 32), 32);
  EXPECT_EQ(HlsComponent(112, 0, 32), 16);
  EXPECT_EQ(HlsComponent(150, 4, 32), 4);
  EXPECT_EQ(HlsComponent(-150, 4, 32), 32) << "-150 is 42 of the turn";
}

}  // namespace
}  // namespace morlan
