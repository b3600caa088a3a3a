#include "plotting/decay_curves.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/number_text.h"

namespace morlan {
namespace {

constexpr double kRelTol = 1e-12;

DataColumn Decay(std::vector<std::pair<double, double>> components) {
  DataColumn c;
  c.Component = static_cast<std::int32_t>(components.size());
  for (std::size_t i = 0; i < components.size() && i < 3; ++i) {
    c.A[i + 1] = components[i].first;
    c.Tau[i + 1] = components[i].second;
  }
  return c;
}

TEST(DecayValue, SumsTheComponentsAndIsZeroForACountOutsideOneToThree) {
  DataColumn c = Decay({{0.5, 1e-9}, {0.5, 2e-9}});
  EXPECT_DOUBLE_EQ(DecayValue(0, c), 1.0);
  EXPECT_DOUBLE_EQ(DecayValue(2e-9, c), 0.5 * std::exp(-2.0) + 0.5 * std::exp(-1.0));
  EXPECT_DOUBLE_EQ(DecayMinusLevel(0, 0.25, c), 0.75);
  for (int n : {0, 4, -1, 1000}) {
    c.Component = n;
    EXPECT_EQ(DecayValue(0, c), 0) << n;
    EXPECT_EQ(DecayMinusLevel(0, 0.25, c), -0.25) << n;
  }
}

TEST(FindDecayEndTime, StopsOnTheBracketWidthForNanosecondDecays) {
  const DataColumn c = Decay({{1, 5e-9}});
  EXPECT_EQ(FindDecayEndTime(0, 1, 1e-3, 1e-7, c, 500), std::ldexp(1.0, -25));
}

TEST(FindDecayEndTime, FindsAMicrosecondDecayJustBelowItsLevel) {
  const DataColumn c = Decay({{1, 1e-6}});
  const double exact = std::log(1000.0) * 1e-6;
  const double t = FindDecayEndTime(0, 1, 1e-3, 1e-7, c, 500);
  EXPECT_LT(t, exact);
  EXPECT_GT(t, exact - 1e-7);
}

TEST(FindDecayEndTime, EndsJustBelowTheHighEndForALevelNeverReached) {
  const DataColumn c = Decay({{0.5, 1e-9}, {0.5, 1e-9}});
  const double t = FindDecayEndTime(0, 1, 1.0, 1e-7, c, 500);
  EXPECT_LT(t, 1.0);
  EXPECT_GT(t, 1.0 - 1e-7);
}

TEST(FindDecayEndTime, GivesZeroWhenTheIterationLimitIsReached) {
  const DataColumn c = Decay({{1, 5e-9}});
  EXPECT_EQ(FindDecayEndTime(0, 1, 1e-3, 1e-7, c, 3), 0);
}

struct SampleFixture : ::testing::Test {
  Worksheet ws;
  void Columns(std::vector<DataColumn> columns) {
    ws.DataCount = static_cast<std::int32_t>(columns.size());
    for (std::size_t j = 0; j < columns.size(); ++j) ws.DataColumns[j + 1] = columns[j];
  }
};

using SampleDecayCurvesTest = SampleFixture;

TEST_F(SampleDecayCurvesTest, RoundsTheLongestEndTimeToOneDigit) {
  struct Case {
    double tau;
    double timeMax;
  };
  for (const Case& c : {Case{5e-9, 3e-8}, Case{1e-6, 7e-6}}) {
    Columns({Decay({{1, c.tau}})});
    ws.FitRegion = 1e-3;
    SampleDecayCurves(ws);
    EXPECT_NEAR(ws.TimeMax, c.timeMax, c.timeMax * kRelTol) << c.tau;
  }
  Columns({Decay({{1, 5e-9}}), Decay({{1, 1e-6}}), Decay({{1, 2e-9}})});
  SampleDecayCurves(ws);
  EXPECT_NEAR(ws.TimeMax, 7e-6, 7e-6 * kRelTol) << "the longest column sets the axis";
}

TEST_F(SampleDecayCurvesTest, GivesOneSecondForALevelAboveTheAmplitudes) {
  Columns({Decay({{1, 5e-9}})});
  ws.FitRegion = 2;
  SampleDecayCurves(ws);
  EXPECT_EQ(ws.TimeMax, 1);
}

TEST_F(SampleDecayCurvesTest, SamplesEveryColumnOnOneGrid) {
  Columns({Decay({{1, 5e-9}}), Decay({{0.75, 2e-9}, {0.25, 8e-9}})});
  ws.FitRegion = 1e-3;
  ws.FitRegionMode = 1;
  SampleDecayCurves(ws);
  const double step = ws.TimeMax / 50;
  for (int j = 1; j <= 2; ++j) {
    const DataColumn& c = ws.DataColumns[static_cast<std::size_t>(j)];
    EXPECT_EQ(c.LastPoint, 49);
    for (std::size_t k = 0; k < 50; ++k) {
      EXPECT_NEAR(c.Time[k], static_cast<double>(k) * step, ws.TimeMax * kRelTol);
      EXPECT_EQ(c.LogI[k], Log10(DecayValue(c.Time[k], c)));
    }
    EXPECT_EQ(c.Time, ws.DataColumns[1].Time);
  }
  EXPECT_EQ(ws.DataColumns[1].LogI[0], 0);
}

TEST_F(SampleDecayCurvesTest, CutsTheFitRegionAtTheFirstSamplePastTheEndTime) {
  Columns({Decay({{1, 10e-6}}), Decay({{1, 5e-6}}), Decay({{1, 1e-6}})});
  ws.FitRegion = 1e-3;
  ws.FitRegionMode = 2;
  SampleDecayCurves(ws);
  for (int j = 2; j <= 3; ++j) {
    const DataColumn& c = ws.DataColumns[static_cast<std::size_t>(j)];
    const auto k = static_cast<std::size_t>(c.LastPoint);
    EXPECT_LT(k, 49u) << j;
    EXPECT_GT(c.Time[k], c.TEnd) << j;
    EXPECT_LE(c.Time[k - 1], c.TEnd) << j;
  }
  EXPECT_LT(ws.DataColumns[3].LastPoint, ws.DataColumns[2].LastPoint);
}

TEST_F(SampleDecayCurvesTest, StaysInsideItsArraysWhateverTheColumns) {
  DataColumn odd = Decay({{1, 5e-9}});
  odd.Component = 9;
  Columns({odd});
  ws.FitRegion = 1e-3;
  SampleDecayCurves(ws);
  EXPECT_EQ(ws.DataColumns[1].LogI[3], 0) << "no decay to rebuild";
  ws.DataCount = 25;
  SampleDecayCurves(ws);
  ws.DataCount = -3;
  SampleDecayCurves(ws);
  EXPECT_EQ(ws.TimeMax, 0);
}

}  // namespace
}  // namespace morlan
