#include "plotting/figure_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fake_models.h"
#include "figure_checks.h"
#include "plotting/decay_curves.h"
#include "plotting/plot_builders.h"
#include "recorded_calls.h"
#include "support/recording_platform.h"

namespace morlan {
namespace {

using test::Calls;
using test::ExpectCleanLayout;
using test::FigureCases;

bool HasLegend(const Figure& f) { return f.kind != FigureKind::SternVolmer; }

// The plot window at its first size, a smaller one, a 300-dpi export page
// and a wide window.
struct SurfaceSize {
  double width, height;
};
constexpr SurfaceSize kSizes[] = {{5000, 5000}, {4000, 3600}, {7680, 5760}, {14000, 6000}};

TEST(FigureLayout, KeepsTextsApartOnTheSurfaceAndOffThePlotForEveryDataRange) {
  for (const auto& c : FigureCases())
    for (const SurfaceSize size : kSizes) {
      SCOPED_TRACE(c.name + " on " + std::to_string(size.width) + " x " + std::to_string(size.height));
      RecordingSurface surface(size.width, size.height);
      const FigureLayout layout = DrawFigure(c.figure, surface);
      ExpectCleanLayout(layout, size.width, size.height, HasLegend(c.figure));
      EXPECT_EQ(layout.plots.size(), HasResidualPanel(c.figure) ? 2u : 1u);
    }
}

TEST(FigureLayout, TitlesTheAxesWithQuantitiesAndUnits) {
  struct Row {
    Figure figure;
    std::vector<std::string> titles;
  };
  const Row rows[] = {
      {test::DecayFigure(5e-9, 1e-3, 3, false), {"t / ns", "I"}},
      {test::DecayFigure(5e-9, 1e-3, 3, true), {"t / ns", "log₁₀ I"}},
      {test::DecayFigure(5e-9, 1e-3, 3, false, false), {"t / 10⁻⁸ s", "I"}},
      {test::DeviationFigure(5e-9, 3, 2), {"t / ns", "deviation / %"}},
      {test::SternVolmerFigure(0.05, 1.6, 6), {"[Q] / M", "Φ₀/Φ", "Δ(Φ₀/Φ) / 10⁻⁴"}},
      {test::SternVolmerFigure(0.004, 3, 6), {"[Q] / 10⁻³ M", "Φ₀/Φ", "Δ(Φ₀/Φ) / 10⁻⁴"}},
  };
  for (const Row& row : rows) {
    RecordingSurface surface(7680, 5760);
    std::vector<std::string> titles;
    for (const FigureText& t : DrawFigure(row.figure, surface).titles) titles.push_back(t.text);
    EXPECT_EQ(titles, row.titles);
  }
}

TEST(FigureLayout, LabelsALogarithmicIntensityAxisInDecades) {
  RecordingSurface surface(7680, 5760);
  const FigureLayout layout = DrawFigure(test::DecayFigure(5e-9, 1e-4, 1, false), surface);
  std::vector<std::string> y;
  for (const FigureText& t : layout.tickLabels)
    if (t.box.right <= layout.plots[0].left) y.push_back(t.text);
  EXPECT_EQ(y, (std::vector<std::string>{"0.001", "0.01", "0.1", "1"}));
  // Beyond 10⁻³ every label is a power of ten.
  const FigureLayout deep = DrawFigure(test::DecayFigure(5e-9, 1e-5, 1, false), surface);
  y.clear();
  for (const FigureText& t : deep.tickLabels)
    if (t.box.right <= deep.plots[0].left) y.push_back(t.text);
  EXPECT_EQ(y, (std::vector<std::string>{"10⁻⁴", "10⁻³", "10⁻²", "10⁻¹", "10⁰"}));
  // Less than four decades: 2 and 5 times each too.
  const FigureLayout one = DrawFigure(test::DecayFigure(5e-9, 0.1, 1, false), surface);
  y.clear();
  for (const FigureText& t : one.tickLabels)
    if (t.box.right <= one.plots[0].left) y.push_back(t.text);
  EXPECT_EQ(y, (std::vector<std::string>{"0.1", "0.2", "0.5", "1"}));
}

TEST(FigureLayout, ListsTheConcentrationsInTheLegendInColumnOrder) {
  RecordingSurface surface(7680, 5760);
  Figure f = test::DecayFigure(5e-9, 1e-3, 3, false);
  f.series[1].concentration = 0.0125;
  f.series[2].concentration = 1.5e-5;
  std::vector<std::string> legend;
  for (const FigureText& t : DrawFigure(f, surface).legend) legend.push_back(t.text);
  EXPECT_EQ(legend, (std::vector<std::string>{"[Q] / M", "0", "0.0125", "1.5×10⁻⁵"}));
}

TEST(FigureLayout, DrawsDataAsMarkersAndFittedCurvesAsLinesInTheColumnsColours) {
  RecordingSurface surface(7680, 5760);
  DrawFigure(test::DecayFigure(5e-9, 1e-3, 4, false), surface);
  const auto circles = Calls(surface, "circle");
  const auto lines = Calls(surface, "line");
  for (int j = 0; j < 4; ++j) {
    char hex[8];
    const Colour colour = FigureColour(j, 4);
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", RedOf(colour), GreenOf(colour), BlueOf(colour));
    const auto ofColumn = [&](const test::Call& c) { return c.colour == hex; };
    // 49 markers and the legend's key; the 49-point curve (drawn as
    // segments by a recording surface) and the key's line.
    EXPECT_EQ(std::count_if(circles.begin(), circles.end(), ofColumn), 49 + 1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), ofColumn), 48 + 1);
  }
}

TEST(FigureLayout, DrawsAZeroLineForDeviationsAndResidualsOnly) {
  const std::pair<Figure, std::size_t> rows[] = {{test::DeviationFigure(5e-9, 3, 2), 1},
                                                 {test::SternVolmerFigure(0.05, 1.6, 6), 1},
                                                 {test::DecayFigure(5e-9, 1e-3, 3, true), 0},
                                                 {test::DecayFigure(5e-9, 1e-3, 3, false), 0}};
  for (const auto& [figure, zeroLines] : rows) {
    RecordingSurface surface(7680, 5760);
    DrawFigure(figure, surface);
    const auto lines = Calls(surface, "line");
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(
                  lines.begin(), lines.end(), [](const test::Call& c) { return c.colour == "#787878"; })),
              zeroLines);
  }
}

TEST(FigureLayout, DrawsNothingButAClearWithoutDataOrRoom) {
  RecordingSurface surface(7680, 5760);
  EXPECT_TRUE(DrawFigure(Figure{}, surface).plots.empty());
  EXPECT_EQ(surface.calls, std::vector<std::string>{"clear"});
  RecordingSurface tiny(300, 300);
  EXPECT_TRUE(DrawFigure(test::DecayFigure(5e-9, 1e-3, 3, false), tiny).plots.empty());
  EXPECT_EQ(tiny.calls, std::vector<std::string>{"clear"});
}

TEST(FigureLayout, SkipsPointsThatAreNotFinite) {
  RecordingSurface surface(7680, 5760);
  Figure f = test::DecayFigure(5e-9, 1e-3, 1, false);
  f.series[0].markers[3].y = std::nan("");
  f.series[0].markers[4].y = -HUGE_VAL;
  ExpectCleanLayout(DrawFigure(f, surface), 7680, 5760, true);
  EXPECT_EQ(Calls(surface, "circle").size(), 47u + 1u);
}

TEST(FigureResiduals, AGlobalFitStacksOneLabelledPanelPerCurveUnderTheDecays) {
  // An export page, the report window's plot and a wide one.
  for (const SurfaceSize size : {SurfaceSize{7680, 5760}, SurfaceSize{9000, 7500}, SurfaceSize{14000, 6000}})
    for (const int columns : {1, 4, 6}) {
      SCOPED_TRACE(std::to_string(columns) + " curves on " + std::to_string(size.width));
      RecordingSurface surface(size.width, size.height);
      const FigureLayout layout = DrawFigure(test::GlobalDecayFigure(columns, 400), surface);
      ExpectCleanLayout(layout, size.width, size.height, true);
      ASSERT_EQ(layout.plots.size(), 1u + static_cast<std::size_t>(columns));
      for (std::size_t k = 1; k < layout.plots.size(); ++k) {
        const FigureBox& panel = layout.plots[k];
        EXPECT_GT(panel.top, layout.plots[k - 1].bottom);
        EXPECT_EQ(panel.left, layout.plots[0].left);
        // Each panel reads on its own: at least two values on its axis,
        // the times only under the last.
        int yLabels = 0, xLabels = 0;
        for (const FigureText& t : layout.tickLabels) {
          if (t.box.right <= panel.left && t.box.bottom > panel.top && t.box.top < panel.bottom) ++yLabels;
          const double centre = (t.box.left + t.box.right) / 2;
          if (centre > panel.left && centre < panel.right && t.box.top >= panel.bottom &&
              t.box.top < panel.bottom + (panel.bottom - panel.top) / 2)
            ++xLabels;
        }
        EXPECT_GE(yLabels, 2);
        EXPECT_EQ(xLabels > 0, k + 1 == layout.plots.size());
      }
      std::vector<std::string> titles;
      for (const FigureText& t : layout.titles) titles.push_back(t.text);
      EXPECT_EQ(titles, (std::vector<std::string>{"t / ns", "counts", "(y − m)/√m"}));
    }
}

TEST(FigureResiduals, AGlobalFitsFewFarResidualsStopAtThePanelsEdge) {
  Figure f = test::GlobalDecayFigure(2, 400);
  f.series[1].residuals[7].y = 1000;  // one channel far off keeps the others readable
  RecordingSurface surface(7680, 5760);
  const FigureLayout layout = DrawFigure(f, surface);
  std::vector<std::string> labels;
  for (const FigureText& t : layout.tickLabels)
    if (t.box.top > layout.plots[1].top - 200 && t.box.right <= layout.plots[1].left)
      labels.push_back(t.text);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "5"), 2);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "1000"), 0);
}

TEST(FigureResiduals, PanelOnItsOwnShowsTheResidualsWithAZeroLine) {
  RecordingSurface surface(7680, 5760);
  const Figure f = test::SternVolmerFigure(0.05, 1.6, 6);
  const FigureLayout layout = DrawFigure(f, surface, FigurePanels::Residuals);
  ASSERT_EQ(layout.plots.size(), 1u);
  ExpectCleanLayout(layout, 7680, 5760, false);
  EXPECT_EQ(Calls(surface, "circle").size(), 6u);
  EXPECT_TRUE(DrawFigure(f, surface, FigurePanels::Main).plots.size() == 1u);
}

// Lightness L* (CIE 1976) of an sRGB colour.
double Lightness(Colour c) {
  const auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  const double y = 0.2126 * linear(RedOf(c)) + 0.7152 * linear(GreenOf(c)) + 0.0722 * linear(BlueOf(c));
  return y > 0.008856 ? 116 * std::cbrt(y) - 16 : 903.3 * y;
}

TEST(FigureColour, RisesInLightnessAndStaysVisibleOnWhiteForTwentyColumns) {
  double previous = -1;
  for (int j = 0; j < 20; ++j) {
    const Colour c = FigureColour(j, 20);
    const double l = Lightness(c);
    EXPECT_GT(l, previous + 1.5) << "column " << j;  // ordered, and apart from its neighbour
    EXPECT_LT(l, 85) << "column " << j;              // not washed out against white
    previous = l;
  }
  EXPECT_EQ(FigureColour(0, 1), FigureColour(0, 20));
}

TEST(LinearTicks, GivesFourToEightNiceTicksInsideTheRange) {
  const std::pair<double, double> ranges[] = {{0, 1},      {-0.9, 31}, {0.98, 1.012},     {1, 100},
                                              {-3.2, 0.1}, {0, 7e3},   {-1.1e-4, 1.1e-4}, {0.962, 1.668},
                                              {-5, -4.99}};
  for (const auto& [lo, hi] : ranges) {
    const std::vector<double> t = LinearTicks(lo, hi, [](const std::vector<double>&) { return true; });
    SCOPED_TRACE(std::to_string(lo) + " .. " + std::to_string(hi));
    ASSERT_GE(t.size(), 4u);
    ASSERT_LE(t.size(), 8u);
    const double step = t[1] - t[0];
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                std::fabs(mantissa - 2.5) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
        << mantissa;
    EXPECT_GE(t.front(), lo);
    EXPECT_LE(t.back(), hi);
  }
}

TEST(LinearTicks, FallsBackToFewerTicksWhenTheLabelsNeedRoom) {
  const auto fewerThan = [](std::size_t n) {
    return [n](const std::vector<double>& t) { return t.size() < n; };
  };
  EXPECT_EQ(LinearTicks(0, 10, fewerThan(4)).size(), 3u);  // the most that fit
  EXPECT_EQ(LinearTicks(0, 10, fewerThan(2)).size(), 2u);  // none fits: the fewest
  EXPECT_TRUE(LinearTicks(1, 1, fewerThan(9)).empty());
  EXPECT_TRUE(LinearTicks(0, HUGE_VAL, fewerThan(9)).empty());
}

TEST(TickText, WritesAsManyDecimalsAsTheStepNeeds) {
  struct Row {
    double value, step;
    const char* text;
  } rows[] = {{0, 0.5, "0"},       {1, 0.5, "1.0"},         {-1, 0.5, "−1.0"},
              {7.5, 2.5, "7.5"},   {1.002, 0.002, "1.002"}, {20, 20, "20"},
              {0.001, 0, "0.001"}, {1.5e-5, 0, "1.5×10⁻⁵"}, {0.0125, 0, "0.0125"}};
  for (const Row& r : rows) EXPECT_EQ(TickText(r.value, r.step), r.text) << r.value << " step " << r.step;
}

// The builders keep each plot's data with its window for the figure view.
struct FigureFromBuilders : ::testing::Test, test::WindowBench<RecordingSurface> {};

TEST_F(FigureFromBuilders, DecayPlotsKeepMarkersCurvesAndDeviationsOfEveryColumn) {
  Columns({{0, {{1, 5e-9}}}, {0.01, {{1, 4e-9}}}});
  ws.FitRegion = 1e-3;
  ws.settings.TimeScale = 0;
  SampleDecayCurves(ws);
  test::ScaledDecayModel model(ws, {{0.01, {2, 1}}});
  PlotDecayCurves(targets);
  DrawFittedDecayCurves(targets, model);
  PlotDecayDeviation(targets, model);
  const Figure& decay = graph1.PlotFigure();
  ASSERT_EQ(decay.kind, FigureKind::Decay);
  EXPECT_FALSE(decay.nanoseconds);
  ASSERT_EQ(decay.series.size(), 2u);
  EXPECT_EQ(decay.series[1].concentration, 0.01);
  EXPECT_EQ(decay.series[1].markers.size(), 49u);
  ASSERT_FALSE(decay.series[1].curve.empty());
  EXPECT_NEAR(decay.series[1].curve[0].y, std::log10(2.0), 1e-9);
  const Figure& deviation = graph2.PlotFigure();
  ASSERT_EQ(deviation.kind, FigureKind::Deviation);
  ASSERT_FALSE(deviation.series[1].markers.empty());
  EXPECT_NEAR(deviation.series[1].markers[0].y, -50, 1e-6);  // data half the fitted intensity
  EXPECT_NEAR(deviation.series[0].markers[0].y, 0, 1e-6);
}

TEST_F(FigureFromBuilders, SternVolmerKeepsMeasuredRatiosCurveAndResiduals) {
  ws.DataCount = 3;
  const double q[] = {0, 0, 0.01, 0.02}, ratio[] = {0, 1, 1.21, 1.39};
  for (int j = 1; j <= 3; ++j) {
    ws.DataColumns[static_cast<std::size_t>(j)].Qtotal = q[j];
    ws.DataColumns[static_cast<std::size_t>(j)].PhiRatio = ratio[j];
  }
  ws.QtotalMax = 0.02;
  ws.PhiRatioMax = 1.39;
  test::LinearSternVolmer model(20);  // 1 + 20 q
  PlotSternVolmer(targets);
  EXPECT_FALSE(HasResidualPanel(graph2.PlotFigure()));
  DrawSternVolmerCurve(targets, model);
  const Figure& f = graph2.PlotFigure();
  ASSERT_EQ(f.kind, FigureKind::SternVolmer);
  ASSERT_EQ(f.series.size(), 1u);
  EXPECT_EQ(f.series[0].markers.size(), 3u);
  EXPECT_GE(f.series[0].curve.size(), 21u);
  ASSERT_EQ(f.residuals.size(), 3u);
  EXPECT_NEAR(f.residuals[0].y, 0, 1e-12);
  EXPECT_NEAR(f.residuals[1].y, 1.21 - 1.2, 1e-12);
  EXPECT_NEAR(f.residuals[2].y, 1.39 - 1.4, 1e-12);
}

// The confidence band lies under the curve, inside the plot area, which
// has grown to hold it; without a band nothing of its colour is drawn.
TEST(FigureLayout, DrawsASternVolmerBandUnderTheCurveInsideThePlot) {
  Figure figure = test::SternVolmerFigure(0.05, 1.6, 6);
  for (const FigurePoint& p : figure.series.front().curve)
    figure.band.push_back({p.x, p.y - 0.2 - p.x, p.y + 0.2 + p.x});
  RecordingSurface surface(7680, 5760);
  const FigureLayout layout = DrawFigure(figure, surface);
  ASSERT_FALSE(layout.plots.empty());
  const FigureBox& plot = layout.plots.front();
  const auto lines = Calls(surface, "line");
  std::size_t edges = 0, firstEdge = lines.size(), firstCurve = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].colour == "#f6cccc") {
      ++edges;
      firstEdge = std::min(firstEdge, i);
      for (const std::size_t k : {1u, 3u}) {
        EXPECT_GE(lines[i].numbers[k], plot.top - 1);
        EXPECT_LE(lines[i].numbers[k], plot.bottom + 1);
      }
    }
    if (lines[i].colour == "#c81e1e") firstCurve = std::min(firstCurve, i);
  }
  // The outline of 2 x 22 points, closed.
  EXPECT_EQ(edges, 44u);
  EXPECT_LT(firstEdge, firstCurve) << "the band first, the curve over it";

  figure.band.clear();
  RecordingSurface plain(7680, 5760);
  DrawFigure(figure, plain);
  for (const test::Call& c : Calls(plain, "line")) EXPECT_NE(c.colour, "#f6cccc");
}

}  // namespace
}  // namespace morlan
