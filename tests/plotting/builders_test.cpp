#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "fake_models.h"
#include "plotting/plot_builders.h"
#include "plotting/plot_style.h"
#include "plotting/table_builders.h"
#include "recorded_calls.h"
#include "support/csv_reader.h"

namespace morlan {
namespace {

using test::Calls;
using test::GridLines;
using test::Labels;

constexpr double kThreeDigits = 1e-3;  // relative, of a "0.###e+#" cell

std::string Hex(Colour c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", RedOf(c), GreenOf(c), BlueOf(c));
  return buf;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Three single-exponential columns, 5, 2.5 and 1.25 ns, sampled with the
// fit region "All" unless a test says otherwise.
struct Bench : ::testing::Test, test::WindowBench<RecordingSurface> {
  Bench() {
    Columns({{0, {{1, 5e-9}}}, {0.01, {{1, 2.5e-9}}}, {0.02, {{1, 1.25e-9}}}});
    ws.FitRegion = 1e-3;
    ws.FitRegionMode = 1;
    SampleDecayCurves(ws);
  }
  double X(const Graph& g, double x) const { return static_cast<double>(g.VtoWX(x)); }
  double Y(const Graph& g, double y) const { return static_cast<double>(g.VtoWY(y)); }
};

using DecayPlot = Bench;

TEST_F(DecayPlot, DrawsOneDecadeLinePerDecadeDownToTheFitRegionLevel) {
  PlotDecayCurves(targets);
  EXPECT_EQ(window1.Caption(), "Decay Curves");
  EXPECT_EQ(graph1.ViewY1(), 0);
  EXPECT_EQ(graph1.ViewY2(), Log10(1e-3));
  EXPECT_EQ(GridLines(surface1, true).size(), 3u) << "0, -1, -2: Log10(1e-3) lies a hair above -3";
  const auto labels = Labels(surface1);
  EXPECT_TRUE(Has(labels, "1"));
  EXPECT_TRUE(Has(labels, "-2"));
  EXPECT_FALSE(Has(labels, "-3"));
  EXPECT_TRUE(Has(labels, "1.e-8")) << "x grid every GridStep(0, 3e-8) = 1e-8 s";
}

TEST_F(DecayPlot, MarksSamplesZeroTo48OfEveryColumnInItsColour) {
  PlotDecayCurves(targets);
  const auto circles = Calls(surface1, "circle");
  ASSERT_EQ(circles.size(), 3u * 49u);
  for (int j = 1; j <= 3; ++j) {
    const DataColumn& c = ws.DataColumns[static_cast<std::size_t>(j)];
    for (int k : {0, 17, 48}) {
      const auto& m = circles[static_cast<std::size_t>((j - 1) * 49 + k)];
      const auto kk = static_cast<std::size_t>(k);
      EXPECT_EQ(m.numbers, (std::vector<double>{X(graph1, c.Time[kk]), Y(graph1, c.LogI[kk]), 30}));
      EXPECT_EQ(m.colour, Hex(MarkerColour(j, 3)));
      EXPECT_EQ(m.rest, "fill 0 " + Hex(MarkerColour(j, 3)));
    }
  }
}

TEST_F(DecayPlot, KeepsAViewWithHeightForAFitRegionOutsideZeroToOne) {
  for (double level : {1.0, 5.0, 0.0, -1.0}) {
    ws.FitRegion = level;
    PlotDecayCurves(targets);
    EXPECT_EQ(graph1.ViewY2(), -1) << level;
    EXPECT_EQ(GridLines(surface1, true).size(), 2u) << level;
  }
}

TEST_F(DecayPlot, DrawsTheFittedCurvesUpToTheSampleBeforeColumnOnesLastPoint) {
  ws.DataColumns[2].FitLogI[48] = 123;  // beyond the curve with LastPoint 48
  ws.DataColumns[1].LastPoint = 48;
  test::ScaledDecayModel model(ws, {{0.01, {0.5}}});
  PlotDecayCurves(targets);
  DrawFittedDecayCurves(targets, model);
  const auto lines = Calls(surface1, "line");
  std::vector<test::Call> fitted;
  for (const auto& l : lines)
    if (l.colour != test::kGrey && l.colour != test::kBlack) fitted.push_back(l);
  ASSERT_EQ(fitted.size(), 3u * 47u);
  const DataColumn& c2 = ws.DataColumns[2];
  const double y0 = Log10(0.5);
  EXPECT_EQ(c2.FitLogI[0], y0);
  EXPECT_DOUBLE_EQ(c2.FitLogI[10], Log10(0.5 * DecayValue(c2.Time[10], c2)));
  EXPECT_EQ(c2.FitLogI[48], 123);
  const auto& first = fitted[47];
  EXPECT_EQ(first.colour, Hex(LineColour(2, 3)));
  EXPECT_EQ(first.numbers, (std::vector<double>{X(graph1, 0), Y(graph1, y0), X(graph1, c2.Time[1]),
                                                Y(graph1, c2.FitLogI[1])}));
  const auto& last = fitted[2 * 47 - 1];
  EXPECT_EQ(last.numbers[2], X(graph1, c2.Time[47]));
}

TEST_F(DecayPlot, StaysInsideTheCurveArraysForAnyLastPoint) {
  test::ScaledDecayModel model(ws, {});
  ws.DataColumns[1].LastPoint = 100000;
  DrawFittedDecayCurves(targets, model);
  PlotDecayDeviation(targets, model);
  EXPECT_EQ(Calls(surface2, "circle").size(), 3u * (kCurvePoints - 1));
  ws.DataColumns[1].LastPoint = -5;
  surface1.calls.clear();
  DrawFittedDecayCurves(targets, model);
  EXPECT_TRUE(Calls(surface1, "line").empty());
}

using DeviationPlot = Bench;

TEST_F(DeviationPlot, PlacesEachSampleAtItsPercentageOffTheFittedCurve) {
  test::ScaledDecayModel model(ws, {{0, {1 / 1.1}}, {0.02, {1 / 0.75}}});
  PlotDecayDeviation(targets, model);
  EXPECT_EQ(window2.Caption(), "Deviation from fitting curves(%)");
  EXPECT_EQ(GridLines(surface2, true).size(), 9u);
  EXPECT_TRUE(Has(Labels(surface2), "-75"));
  const auto circles = Calls(surface2, "circle");
  ASSERT_EQ(circles.size(), 3u * 48u) << "samples 1 to 48, not 0";
  const double expected[] = {10, 0, -25};
  for (std::size_t j = 0; j < 3; ++j) {
    const auto& first = circles[j * 48];
    EXPECT_EQ(first.numbers[0], X(graph2, ws.DataColumns[1].Time[1]));
    EXPECT_NEAR(first.numbers[1], Y(graph2, expected[j]), 1) << "column " << j + 1;
    EXPECT_EQ(first.colour, Hex(MarkerColour(static_cast<int>(j) + 1, 3)));
  }
}

struct SternVolmer : Bench {
  SternVolmer() {
    ws.QtotalMax = 0.02;
    ws.PhiRatioMax = 3.4;
    ws.DataColumns[1].PhiRatio = 1;
    ws.DataColumns[2].PhiRatio = 2.1;
    ws.DataColumns[3].PhiRatio = 3.4;
  }
};

TEST_F(SternVolmer, MarksTheRatiosInRedAboveRoomForTheLabels) {
  PlotSternVolmer(targets);
  EXPECT_EQ(window2.Caption(), "Stern-Volmer Plot");
  EXPECT_DOUBLE_EQ(graph2.ViewX1(), -0.004);
  EXPECT_DOUBLE_EQ(graph2.ViewY1(), 1.1 * 3.4);
  EXPECT_DOUBLE_EQ(graph2.ViewX2(), 0.022);
  EXPECT_DOUBLE_EQ(graph2.ViewY2(), -1.7);
  const auto circles = Calls(surface2, "circle");
  ASSERT_EQ(circles.size(), 3u);
  EXPECT_EQ(circles[2].numbers, (std::vector<double>{X(graph2, 0.02), Y(graph2, 3.4), 50}));
  EXPECT_EQ(circles[2].colour, "#ff0000");
  const auto labels = Labels(surface2);
  EXPECT_TRUE(Has(labels, "3")) << "y grid every GridStep(0, 3.74) = 1";
  EXPECT_TRUE(Has(labels, "2.e-2")) << "x grid every GridStep(0, 0.022) = 0.01";
}

TEST_F(SternVolmer, DrawsTheFittedRatioInStepsOfATwentiethOfTheRange) {
  test::LinearSternVolmer model(100);
  PlotSternVolmer(targets);
  DrawSternVolmerCurve(targets, model);
  std::vector<test::Call> lines;
  for (const auto& l : Calls(surface2, "line"))
    if (l.colour == "#ff0000") lines.push_back(l);
  // The sum of twenty-one steps of 0.001 overshoots 0.021, so twenty segments.
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0].numbers,
            (std::vector<double>{X(graph2, 0), Y(graph2, 1), X(graph2, 0.001), Y(graph2, 1.1)}));
  EXPECT_EQ(lines.back().numbers[2], X(graph2, 0.02));
  EXPECT_EQ(lines.back().numbers[3], Y(graph2, 3));
}

TEST_F(SternVolmer, DrawsNoCurveWithoutAConcentrationRange) {
  test::LinearSternVolmer model(100);
  ws.QtotalMax = 0;
  PlotSternVolmer(targets);
  DrawSternVolmerCurve(targets, model);
  FillSternVolmerTable(targets, model);
  for (const auto& l : Calls(surface2, "line")) EXPECT_NE(l.colour, "#ff0000");
  EXPECT_EQ(sheet2.CopyText(), "\r.e+0\t1.e+0\r");
}

using Tables = Bench;

TEST_F(Tables, TabulatesTheRebuiltCurvesInNanosecondsAndIntensity) {
  table1.SetCaption("Experimental values");
  FillExperimentalTable(targets);
  EXPECT_EQ(table1.Caption(), "Experimental Decay");
  EXPECT_EQ(sheet1.StoredText(0, 0), "");
  EXPECT_EQ(sheet1.StoredText(0, 1), "0.");
  EXPECT_EQ(sheet1.StoredText(0, 2), "0.01");
  EXPECT_EQ(sheet1.StoredText(1, 0), "0.");
  EXPECT_EQ(sheet1.StoredText(2, 0), "0.6") << "3e-8 s / 50 in ns";
  EXPECT_EQ(sheet1.StoredText(1, 1), "1.e+0");
  const DataColumn& c3 = ws.DataColumns[3];
  const std::string last = sheet1.StoredText(50, 3);
  EXPECT_NE(last.find("e-11"), std::string::npos) << last;
  const double value = DecayValue(c3.Time[49], c3);
  EXPECT_NEAR(LeadingNumber(last), value, value * kThreeDigits) << last;
  EXPECT_EQ(sheet1.StoredText(51, 0), "") << "samples 0 to 49 only";
  const std::string t = sheet1.CopyText();
  EXPECT_EQ(std::count(t.begin(), t.end(), '\r'), 51);
  EXPECT_TRUE(sheet1.Grid().Redraw());
}

TEST_F(Tables, ShowsSecondsAndLogarithmsWhenTheScalesSaySo) {
  ws.settings.TimeScale = 0;
  ws.settings.IntensityScale = 1;
  ws.DataColumns[2].FitLogI[1] = -0.052;
  FillFittedDecayTable(targets);
  EXPECT_EQ(sheet2.StoredText(0, 2), "1.00e-02");
  EXPECT_EQ(sheet2.StoredText(2, 0), "6.00e-10");
  EXPECT_EQ(sheet2.StoredText(2, 2), "-0.052");
}

TEST_F(Tables, ExportsTheTabulatedCurvesAsCsvInFullPrecision) {
  FillExperimentalTable(targets);
  const auto records = test::ReadCsv(sheet1.CsvText());
  ASSERT_EQ(records.size(), 51u);
  EXPECT_EQ(records[0],
            (std::vector<std::string>{"t / ns", "I at [Q] = 0 M", "I at [Q] = 0.01 M", "I at [Q] = 0.02 M"}));
  for (int k = 0; k < 50; ++k) {
    const auto& r = records[static_cast<std::size_t>(k) + 1];
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(std::strtod(r[0].c_str(), nullptr), ws.DataColumns[1].Time[static_cast<std::size_t>(k)] * 1e9);
    for (int j = 1; j <= 3; ++j)
      EXPECT_EQ(
          std::strtod(r[static_cast<std::size_t>(j)].c_str(), nullptr),
          std::pow(10.0, ws.DataColumns[static_cast<std::size_t>(j)].LogI[static_cast<std::size_t>(k)]));
  }
  ws.settings.TimeScale = 0;
  ws.settings.IntensityScale = 1;
  FillFittedDecayTable(targets);
  const auto fitted = test::ReadCsv(sheet2.CsvText());
  EXPECT_EQ(fitted[0][0], "t / s");
  EXPECT_EQ(fitted[0][2], "log10 I at [Q] = 0.01 M");
  EXPECT_EQ(std::strtod(fitted[3][2].c_str(), nullptr), ws.DataColumns[2].FitLogI[2]);

  test::LinearSternVolmer model(100);
  ws.QtotalMax = 0.1;
  FillSternVolmerTable(targets, model);
  const auto sv = test::ReadCsv(sheet2.CsvText());
  ASSERT_EQ(sv.size(), 12u);
  EXPECT_EQ(sv[0], (std::vector<std::string>{"[Q] / M", "Φ₀/Φ (fitted)"}));
  EXPECT_EQ(sv[2], (std::vector<std::string>{"0.01", "2"}));
}

TEST_F(Tables, EnlargesADecayTableToHoldEveryColumn) {
  std::vector<std::pair<double, std::vector<std::pair<double, double>>>> columns;
  for (int j = 0; j < 12; ++j) columns.push_back({0.001 * j, {{1, 5e-9 / (1 + j)}}});
  Columns(columns);
  SampleDecayCurves(ws);
  sheet1.Cols(10);
  sheet1.Rows(51);
  FillExperimentalTable(targets);
  EXPECT_EQ(sheet1.Grid().Cols(), 13);
  const std::string t = sheet1.CopyText();
  const std::string header = t.substr(0, t.find('\r'));
  EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 12);
  EXPECT_EQ(sheet1.Grid().TextAt(0, 12), "0.011");
}

TEST_F(Tables, TabulatesTheSternVolmerCurveBelowAnEmptyHeaderRow) {
  test::LinearSternVolmer model(100);
  ws.QtotalMax = 0.1;
  sheet2.Cols(10);
  sheet2.Rows(100);
  FillSternVolmerTable(targets, model);
  EXPECT_EQ(table2.Caption(), "Stern-Volmer (Fitting)");
  const std::string t = sheet2.CopyText();
  EXPECT_EQ(t.substr(0, 24), "\r.e+0\t1.e+0\r1.e-2\t2.e+0\r");
  EXPECT_EQ(std::count(t.begin(), t.end(), '\r'), 12) << "q = 0, 0.01, ... 0.1";
}

TEST_F(Tables, EnlargesTheSternVolmerTableForFiftyOneRows) {
  test::LinearSternVolmer model(100);
  ws.QtotalMax = 0.005;  // step GridStep(0, 0.0005) = 0.0001
  FillSternVolmerTable(targets, model);
  EXPECT_GE(sheet2.Grid().Rows(), 52);
  const std::string t = sheet2.CopyText();
  EXPECT_EQ(std::count(t.begin(), t.end(), '\r'), 52);
}

TEST_F(Tables, VisitsNoMoreThanTwentyColumns) {
  ws.DataCount = 40;
  FillExperimentalTable(targets);
  EXPECT_EQ(sheet1.Grid().Cols(), 21);
  PlotDecayCurves(targets);
  EXPECT_EQ(Calls(surface1, "circle").size(), 20u * 49u);
}

}  // namespace
}  // namespace morlan
