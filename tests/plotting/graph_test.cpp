#include "plotting/graph.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "recorded_calls.h"
#include "support/recording_platform.h"

namespace morlan {
namespace {

using test::Calls;
using test::GridLines;
using test::Labels;

struct GraphFixture : ::testing::Test {
  RecordingWindow window;
  RecordingSurface surface{5000, 4000};
  Graph graph{window, surface};
};

using GraphView = GraphFixture;

TEST_F(GraphView, MapsTheViewCornersToTheSurfaceEdgesRoundingDown) {
  graph.View(-1, 100, 10, -100);
  EXPECT_EQ(graph.VtoWX(0), 454.0f);
  EXPECT_EQ(graph.VtoWY(0), 2000.0f);
  EXPECT_EQ(graph.VtoWY(100), 0.0f);
  EXPECT_EQ(graph.VtoWX(-1), 0.0f);
  EXPECT_EQ(graph.VtoWX(10), 5000.0f);
  EXPECT_EQ(graph.VtoWY(-100), 4000.0f);
  // 0.2 surface units left of the edge is pixel column -1, not 0.
  EXPECT_EQ(graph.VtoWX(-1 - 0.2 / graph.ScaleX()), -1.0f);
  EXPECT_LT(graph.ScaleY(), 0);
}

TEST_F(GraphView, ClampsFarCoordinatesToTheSixteenBitRange) {
  graph.View(0, 0, 1, 1);  // 5000 units per x unit
  EXPECT_EQ(graph.VtoWX(8), 32767.0f);
  EXPECT_EQ(graph.VtoWX(-8), -32767.0f);
  graph.VLine(0, 0, 8, 0, RgbColour(255, 0, 0));
  const auto lines = Calls(surface, "line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].numbers, (std::vector<double>{0, 0, 32767, 0}));
}

TEST_F(GraphView, KeepsItsScalesWhenTheSurfaceIsResizedLater) {
  graph.View(0, 0, 10, 10);
  surface.Resize(1000, 1000);
  EXPECT_EQ(graph.VtoWX(10), 5000.0f);
}

using GraphAxis = GraphFixture;

TEST_F(GraphAxis, LabelsPowersOfTenWithRaisedExponents) {
  graph.View(-1, 0, 4, -4);  // surface 5000 x 4000: 1000 units per unit both ways
  graph.Axis(1, 1, 1);
  const auto horizontal = GridLines(surface, true);
  ASSERT_EQ(horizontal.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(horizontal[static_cast<std::size_t>(i)].numbers[1], 1000.0 * i);

  // Six x labels (-1 .. 4) come first, then the y labels.
  const auto texts = Calls(surface, "text");
  ASSERT_EQ(texts.size(), 6u + 9u);
  const std::vector<test::Call> yLabels(texts.begin() + 6, texts.end());
  EXPECT_EQ(yLabels[0].rest, "1");
  // "#.#e+#" of 0 is ".e+0": four characters, four pixels of 15 each.
  EXPECT_EQ(yLabels[0].numbers, (std::vector<double>{1000 - 4 * 4 * 15, 0}));
  const std::vector<std::string> rest = {"10", "-1", "10", "-2", "10", "-3", "10", "-4"};
  for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(yLabels[i + 1].rest, rest[i]);
  // -1 as "#.#e+#" is "-1.e+0", six characters; the exponent stands
  // half as far left and 8 pixels higher.
  EXPECT_EQ(yLabels[1].numbers, (std::vector<double>{1000 - 4 * 6 * 15, 1000}));
  EXPECT_EQ(yLabels[2].numbers, (std::vector<double>{1000 - 2 * 6 * 15, 1000 - 8 * 15}));
}

TEST_F(GraphAxis, WalksDownWhenThePositiveStepStartsPastTheFarEdge) {
  graph.View(-1, 100, 10, -100);
  graph.Axis(2, 25, 0);
  const auto horizontal = GridLines(surface, true);
  ASSERT_EQ(horizontal.size(), 9u) << "100, 75, ... -100";
  EXPECT_EQ(horizontal.front().numbers[1], 0);
  EXPECT_EQ(horizontal.back().numbers[1], 4000);
  const auto labels = Labels(surface);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "-75"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "100"), labels.end());
  EXPECT_EQ(GridLines(surface, false).size(), 7u) << "x = -2 (off the surface), 0, 2, ... 10";
}

TEST_F(GraphAxis, PlacesLinearLabelsLeftOfTheYAxisAndXLabelsBelowTheXAxis) {
  graph.View(-1, 100, 10, -100);
  graph.SetYFormat("0.0");
  graph.Axis(5, 100, 0);
  std::vector<test::Call> texts = Calls(surface, "text");
  // x labels first: -5 (off the surface), 0, 5, 10; then the y labels.
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_EQ(texts[1].rest, ".e+0");
  // Four units per character of " 0" (two characters), two below the x axis.
  EXPECT_EQ(texts[1].numbers, (std::vector<double>{454 - 4 * 2, 2002}));
  EXPECT_EQ(texts[2].rest, "5.e+0");
  EXPECT_EQ(texts[4].rest, "100.0");
  EXPECT_EQ(texts[4].numbers, (std::vector<double>{454 - 6 * 5 * 15, 0}));
  EXPECT_EQ(texts[6].rest, "-100.0");
  EXPECT_EQ(surface.fontSize, 10);
}

TEST_F(GraphAxis, DrawsNoYLabelsInAnUnknownMode) {
  graph.View(-1, 100, 10, -100);
  graph.Axis(5, 25, 7);
  EXPECT_EQ(GridLines(surface, true).size(), 9u);
  EXPECT_EQ(Labels(surface).size(), 4u) << "only the x labels";
}

TEST_F(GraphAxis, DrawsBothAxesButNoVerticalGridForANegativeStepBelowTheFarEdge) {
  graph.View(-1, 100, 10, -100);
  graph.Axis(-2, 25, 0);
  EXPECT_TRUE(GridLines(surface, false).empty());
  std::vector<std::vector<double>> black;
  for (const auto& c : Calls(surface, "line"))
    if (c.colour == test::kBlack) black.push_back(c.numbers);
  ASSERT_EQ(black.size(), 2u);
  EXPECT_EQ(black[0], (std::vector<double>{0, 2000, 5000, 2000}));
  EXPECT_EQ(black[1], (std::vector<double>{454, 0, 454, 4000}));
}

TEST_F(GraphAxis, ClearsWhatWasDrawnBefore) {
  graph.View(0, 1, 1, 0);
  graph.VPset(0.5, 0.5, 0);
  graph.Axis(1, 1, 0);
  EXPECT_EQ(surface.calls.front(), "clear");
  EXPECT_TRUE(Calls(surface, "point").empty());
}

TEST_F(GraphAxis, EndsAGridWhoseStepCannotCoverTheView) {
  graph.View(0, 1, 1, 0);
  graph.Axis(0, 0, 0);  // zero steps: no grid at all
  EXPECT_TRUE(GridLines(surface, true).empty());
  EXPECT_TRUE(GridLines(surface, false).empty());
  graph.Axis(1e-300, 1, 2);  // would take 1e300 lines
  EXPECT_EQ(GridLines(surface, false).size(), static_cast<std::size_t>(Graph::kMaxGridLines));
  graph.View(1e20, 1, 2e20, 0);
  graph.Axis(1, 1, 2);  // adding the step no longer moves the value
  EXPECT_EQ(GridLines(surface, false).size(), 1u);
}

using GraphPrimitives = GraphFixture;

TEST_F(GraphPrimitives, FillsCirclesInTheirColourAndLeavesTheFillStyleSolid) {
  graph.View(0, 1, 1, 0);
  graph.VBox(0.125, 0.875, 0.25, 0.75, RgbColour(0, 0, 255));
  graph.VCircle(0.5, 0.5, 30, RgbColour(255, 0, 0), 1);
  graph.VBox(0.125, 0.875, 0.25, 0.75, RgbColour(0, 0, 255));
  graph.VFill(0.375, 0.875, 0.5, 0.75, RgbColour(0, 255, 0));
  ASSERT_EQ(surface.calls.size(), 4u);
  EXPECT_EQ(surface.calls[0], "box 625 500 1250 1000 #0000ff fill 1 #000000")
      << "transparent until the first circle";
  EXPECT_EQ(surface.calls[1], "circle 2500 2000 30 #ff0000 fill 1 #ff0000") << "radius not scaled";
  EXPECT_EQ(surface.calls[2], "box 625 500 1250 1000 #0000ff fill 0 #ff0000");
  EXPECT_EQ(surface.calls[3], "fill 1875 500 2500 1000 #00ff00");
  EXPECT_EQ(surface.fillStyle, 0);
}

using GraphWindow = GraphFixture;

TEST_F(GraphWindow, StartsWithItsCaptionAndLinearLabelFormat) {
  EXPECT_EQ(window.Caption(), "Graph");
  EXPECT_EQ(graph.YFormat(), "##0");
  graph.SetTitle("Decay Curves");
  EXPECT_EQ(window.Caption(), "Decay Curves");
}

TEST_F(GraphWindow, SizesTheSurfaceAboveTheButtonStripAndKeepsItsSizeWhenShownAgain) {
  graph.SetSize(100, 200, 5000, 5000);
  EXPECT_TRUE(window.visible);
  EXPECT_TRUE(surface.persistent);
  EXPECT_EQ(window.rect.height, 5380);
  EXPECT_EQ(surface.Width(), 5000);
  EXPECT_EQ(surface.Height(), 5000);
  std::int16_t top = 0, left = 0, width = 0, height = 0;
  for (int i = 0; i < 3; ++i) {
    graph.getPosition(top, left);
    graph.getSize(width, height);
    graph.SetSize(top, left, width, height);
  }
  EXPECT_EQ(window.rect.top, 100);
  EXPECT_EQ(window.rect.left, 200);
  EXPECT_EQ(window.rect.width, 5000);
  EXPECT_EQ(window.rect.height, 5380);
  graph.SetPosition(7, 8);
  EXPECT_EQ(window.rect.top, 7);
  EXPECT_EQ(window.rect.height, 5380);
}

TEST_F(GraphWindow, SaturatesAnOuterHeightBeyondSixteenBits) {
  graph.SetSize(0, 0, 5000, 32500);
  EXPECT_EQ(window.rect.height, 32767);
}

TEST_F(GraphWindow, KeepsTheSurfaceWhileMinimised) {
  graph.SetSize(0, 0, 5000, 5000);
  window.minimised = true;
  graph.Form_Resize();
  EXPECT_EQ(surface.Height(), 5000);
  window.minimised = false;
  window.rect.height = 3380;
  graph.Form_Resize();
  EXPECT_EQ(surface.Height(), 3000);
}

TEST_F(GraphWindow, DrawsTheKeptPlotAgainWhenResizedAndTheSameAtTheOldSize) {
  graph.SetSize(0, 0, 5000, 4000);
  graph.View(-1, 0, 4, -4);
  graph.Axis(1, 1, 1);
  graph.VCircle(2, -2, 30, RgbColour(255, 0, 0), 0);
  graph.VLine(0, 0, 4, -4, RgbColour(0, 0, 255));
  const std::vector<std::string> original = surface.calls;

  window.rect.width = 10000;  // the surface becomes 10000 x 4000
  graph.Form_Resize();
  const auto circles = Calls(surface, "circle");
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].numbers[0], 6000);  // x = 2 of -1 .. 4 over 10000
  EXPECT_EQ(circles[0].numbers[1], 2000);
  EXPECT_EQ(circles[0].numbers[2], 30);  // radii stay in surface units
  EXPECT_EQ(GridLines(surface, false).size(), 6u);

  window.rect.width = 5000;
  graph.Form_Resize();
  EXPECT_EQ(surface.calls, original);
  graph.Form_Resize();  // no change of size, nothing drawn again
  EXPECT_EQ(surface.calls, original);
}

TEST_F(GraphWindow, RedrawsTheAxisWithTheFormatItWasDrawnWith) {
  graph.SetSize(0, 0, 5000, 4000);
  graph.View(-1, 100, 10, -100);
  graph.Axis(1, 25, 0);
  const std::vector<std::string> labels = Labels(surface);
  graph.SetYFormat("0.0");
  window.rect.height = 8380;
  graph.Form_Resize();
  EXPECT_EQ(Labels(surface), labels);
}

TEST_F(GraphWindow, CopiesTheImageToTheClipboard) {
  graph.CptoClipBtn_Click();
  EXPECT_EQ(surface.copies, 1);
}

}  // namespace
}  // namespace morlan
