#include "fitting/analyzer_statistics.h"

#include <gtest/gtest.h>

#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/worksheet.h"
#include "decay_columns.h"
#include "support/recording_platform.h"

namespace morlan {
namespace {

// Exact data leave only rounding in the residuals (about 1e-16 of I0/I,
// 1e-15 of a log10 intensity), so standard errors come out some 1e-12 of
// the constants or less.
constexpr double kExactSeRel = 1e-9;
// Profile ends are bisected to 1e-4 of the step (the standard error).
constexpr double kProfileSeTol = 2e-4;

struct SternVolmerFixture : ::testing::Test {
  // Points x = 0, 0.01, ...; y from the model at `truth`, times
  // 1 + scatter·sin(3i) (a deterministic stand-in for noise).
  void Load(std::int32_t model, std::int16_t logMode, const std::vector<double>& truth, int points,
            double scatter) {
    sv.setLogMode(logMode);
    sv.setModel(model);
    sv.setTauZero(5e-9);
    sv.setConcentrationofProbe(50e-6);
    sv.setTolerance(1e-10);
    sv.setIteration(200);
    const auto count = static_cast<std::int32_t>(truth.size());
    sv.setInitialParameter(count, truth[0], count > 1 ? truth[1] : 0, count > 2 ? truth[2] : 0);
    sv.setFixation(0, 0, 0);
    sv.setAboveZero(1, 1, 1);
    sv.setDatanumber(points);
    for (int i = 1; i <= points; ++i) {
      const double x = 0.01 * (i - 1);
      sv.setDX(x, i);
      sv.setDY(sv.getfvalue(x) * (1 + scatter * std::sin(3.0 * i)), i);
    }
  }
  void Start(const std::vector<double>& initial) {
    const auto count = static_cast<std::int32_t>(initial.size());
    sv.setInitialParameter(count, initial[0], count > 1 ? initial[1] : 0, count > 2 ? initial[2] : 0);
  }

  RecordingAnalyzerView view;
  RecordingEventPump pump;
  RecordingMessageBox messages;
  RecordingWindow mainWindow;
  frmSternVolmerAnalyzer sv{view, pump, messages, mainWindow};
};

TEST_F(SternVolmerFixture, ExactDataGiveStandardErrorsNearZeroAndNoWarning) {
  for (const std::int16_t logMode : {std::int16_t{0}, std::int16_t{1}}) {
    Load(4, logMode, {300, 4e7}, 10, 0);
    Start({200, 3e7});
    sv.GAUSSNEWTON();
    const FitStatistics st = AnalyzerFitStatistics(sv);
    // Ten points, the reference point (0, 1) left out.
    EXPECT_EQ(st.n, 9u);
    EXPECT_EQ(st.p, 2u);
    EXPECT_EQ(st.dof, 7);
    ASSERT_EQ(st.parameters.size(), 2u);
    EXPECT_EQ(st.parameters[0].name, "K");
    EXPECT_EQ(st.parameters[1].name, "kq1");
    EXPECT_NEAR(st.parameters[0].value, 300, 1e-6 * 300);
    for (const ParameterStatistics& ps : st.parameters) {
      ASSERT_TRUE(ps.standardError);
      EXPECT_LT(*ps.standardError, kExactSeRel * ps.value) << ps.name << " log mode " << logMode;
    }
    EXPECT_TRUE(st.warnings.empty()) << st.warnings.front();
  }
}

TEST_F(SternVolmerFixture, LeavesTheAnalyzerAsItFoundIt) {
  Load(3, 1, {300, 2e9}, 8, 0.01);
  Start({200, 1e9});
  sv.GAUSSNEWTON();
  const GaussNewtonState before = sv.SolverState();
  const std::string report = sv.ReportText();
  const double K = sv.getK();
  AnalyzerFitStatistics(sv, {.profile = true});
  EXPECT_EQ(sv.SolverState().Param, before.Param);
  EXPECT_EQ(sv.SolverState().Fixed, before.Fixed);
  EXPECT_EQ(sv.SolverState().Tolerance, before.Tolerance);
  EXPECT_EQ(sv.SolverState().Status, before.Status);
  EXPECT_EQ(sv.ReportText(), report);
  EXPECT_EQ(sv.getK(), K);
  EXPECT_EQ(view.reportWrites, 1);
}

TEST_F(SternVolmerFixture, CountsOnlyFreeConstants) {
  Load(2, 0, {300, 4e7, 2e9}, 10, 0.01);
  sv.setFixation(0, 0, 1);
  Start({250, 3e7, 2e9});
  sv.GAUSSNEWTON();
  const FitStatistics st = AnalyzerFitStatistics(sv);
  EXPECT_EQ(st.p, 2u);
  EXPECT_EQ(st.dof, 8);
  ASSERT_EQ(st.parameters.size(), 2u);
  EXPECT_EQ(st.parameters[1].name, "kq1");
  EXPECT_EQ(FreeModelConstants(sv), (std::vector<ModelConstant>{ModelConstant::K, ModelConstant::kq1}));
}

TEST_F(SternVolmerFixture, ProfileOfALinearConstantIsTheStudentInterval) {
  // 1 + kq2·τ0·x is linear in kq2, so S is exactly quadratic in it and the
  // profile interval equals value ± t·se, in either log mode (the profile
  // runs over the constant, not its logarithm).
  for (const std::int16_t logMode : {std::int16_t{0}, std::int16_t{1}}) {
    Load(1, logMode, {2e9}, 10, 0.02);
    Start({1e9});
    sv.GAUSSNEWTON();
    const FitStatistics st = AnalyzerFitStatistics(sv, {.profile = true});
    const ParameterStatistics& kq2 = st.parameters[0];
    ASSERT_TRUE(kq2.profile && kq2.profile->low && kq2.profile->high);
    const double t = boost::math::quantile(
        boost::math::complement(boost::math::students_t(static_cast<double>(st.dof)), 0.025));
    const double se = *kq2.standardError;
    EXPECT_NEAR(*kq2.profile->low, kq2.value - t * se, kProfileSeTol * se);
    EXPECT_NEAR(*kq2.profile->high, kq2.value + t * se, kProfileSeTol * se);
    // kq2 stays positive (log mode, or held above 0): its 95 % interval is
    // that of ln kq2, value · exp(∓t se / value).
    EXPECT_NEAR(std::log(*kq2.ciHigh / kq2.value), t * se / kq2.value, 1e-12);
    EXPECT_NEAR(std::log(kq2.value / *kq2.ciLow), t * se / kq2.value, 1e-12);
  }
}

// The residual sum minimised over kq1 (slot 2, log mode) with K held:
// a golden-section search independent of the solver.
double SumMinimisedOverKq1(const frmSternVolmerAnalyzer& sv, double K) {
  ParamVector slots = sv.SolverState().Param;
  slots[1] = std::log(K);
  const double g = (std::sqrt(5.0) - 1) / 2;
  double a = slots[2] - 2, b = slots[2] + 2;
  std::vector<double> r(sv.FittedPointCount());
  const auto sum = [&](double slot) {
    slots[2] = slot;
    sv.FittedResiduals(slots, 0, r.size(), r.data());
    double s = 0;
    for (const double x : r) s += x * x;
    return s;
  };
  for (int i = 0; i < 200; ++i) {
    const double c = b - g * (b - a), d = a + g * (b - a);
    (sum(c) < sum(d) ? b : a) = sum(c) < sum(d) ? d : c;
  }
  return sum(0.5 * (a + b));
}

TEST_F(SternVolmerFixture, ProfileEndsMeetTheThresholdWithTheOtherConstantReMinimised) {
  Load(4, 1, {300, 4e7}, 10, 0.01);
  Start({200, 3e7});
  sv.GAUSSNEWTON();
  const FitStatistics st = AnalyzerFitStatistics(sv, {.profile = true});
  const double threshold = *ProfileThreshold(st.sse, st.dof);
  const ParameterStatistics& K = st.parameters[0];
  ASSERT_TRUE(K.profile && K.profile->low && K.profile->high);
  EXPECT_LT(*K.profile->low, K.value);
  EXPECT_GT(*K.profile->high, K.value);
  for (const double end : {*K.profile->low, *K.profile->high})
    EXPECT_NEAR(SumMinimisedOverKq1(sv, end), threshold, 1e-3 * threshold) << end;
  // K enters nonlinearly: its profile interval is lopsided, unlike value ± t·se.
  EXPECT_GT(*K.profile->high - K.value, 1.5 * (K.value - *K.profile->low));
}

TEST_F(SternVolmerFixture, OpenProfileEndWhereTheDataSetNoBound) {
  // Model 8 with the ratio saturated from the first quenched point on:
  // any K large enough fits, so K has no upper end within the slots'
  // range.
  sv.setLogMode(1);
  sv.setModel(8);
  sv.setTauZero(5e-9);
  sv.setConcentrationofProbe(50e-6);
  sv.setTolerance(1e-10);
  sv.setIteration(200);
  sv.setInitialParameter(2, 2000, 2e8, 0);
  sv.setFixation(0, 0, 0);
  sv.setDatanumber(6);
  const std::vector<double> y = {1, 2.01, 1.99, 2.0, 2.01, 1.99};
  for (int i = 1; i <= 6; ++i) {
    sv.setDX(0.01 * (i - 1), i);
    sv.setDY(y[static_cast<std::size_t>(i - 1)], i);
  }
  sv.GAUSSNEWTON();
  const FitStatistics st = AnalyzerFitStatistics(sv, {.profile = true});
  const ParameterStatistics& K = st.parameters[0];
  ASSERT_TRUE(K.profile);
  EXPECT_FALSE(K.profile->high);
}

// Over many simulated experiments the intervals must mean what they say:
// the truth lies within ci95 in 95 % of them, and the reported standard
// error is the spread of the fitted constant from draw to draw. Ten points
// with normal noise of a fixed size on I0/I, as the fit assumes.
class StatisticalSternVolmerFit : public SternVolmerFixture {
 protected:
  struct Spread {
    double coverage;       // fraction of draws whose ci95 holds the truth
    double varianceRatio;  // variance of the fitted values / mean squared standard error
  };
  Spread Draw(std::int32_t model, const std::vector<double>& truth, double noise, std::size_t slot,
              int draws) {
    std::mt19937 engine(11);
    std::normal_distribution<double> normal;
    int covered = 0;
    double sum = 0, sumSquares = 0, meanSe2 = 0;
    for (int d = 0; d < draws; ++d) {
      Load(model, 1, truth, 10, 0);
      for (int i = 1; i <= 10; ++i) sv.setDY(sv.getfvalue(0.01 * (i - 1)) + noise * normal(engine), i);
      Start(truth);
      sv.GAUSSNEWTON();
      const ParameterStatistics ps = AnalyzerFitStatistics(sv).parameters.at(slot);
      if (!ps.standardError) continue;
      if (*ps.ciLow <= truth[slot] && truth[slot] <= *ps.ciHigh) ++covered;
      sum += ps.value;
      sumSquares += ps.value * ps.value;
      meanSe2 += *ps.standardError * *ps.standardError / draws;
    }
    const double mean = sum / draws;
    return {static_cast<double>(covered) / draws, (sumSquares / draws - mean * mean) / meanSe2};
  }
};

// I0/I = 1 + kq·τ0·x is linear in kq, so the interval is exact: over 40000
// draws the coverage has a binomial spread of 0.0011 (one degree of
// freedom more or less moves it by 0.004), the variance ratio a relative
// spread of sqrt(2/40000) = 0.007.
TEST_F(StatisticalSternVolmerFit, IntervalsOfALinearConstantHoldTheTruthInNinetyFivePercentOfDraws) {
  const Spread s = Draw(1, {2e9}, 0.02, 0, 40000);
  EXPECT_NEAR(s.coverage, 0.95, 0.0035);
  EXPECT_NEAR(s.varianceRatio, 1, 0.03);
}

// K enters nonlinearly: the linearised interval is close, not exact, at
// noise this small beside the quenching (8000 draws: binomial spread
// 0.0024).
TEST_F(StatisticalSternVolmerFit, IntervalsOfNonlinearConstantsHoldTheTruthInNinetyFivePercentOfDraws) {
  for (const std::size_t slot : {0u, 1u}) {
    const Spread s = Draw(4, {300, 4e7}, 0.005, slot, 8000);
    EXPECT_NEAR(s.coverage, 0.95, 0.012) << "slot " << slot;
    EXPECT_NEAR(s.varianceRatio, 1, 0.1) << "slot " << slot;
  }
}

// Twenty columns of 30 points from a two-component reference, LogI from
// the model itself.
struct DecayFixture : ::testing::Test {
  void Load(std::int32_t model, const std::vector<double>& truth) {
    testing::BuildReferenceColumns(ws, 20, 30, 0.005, 0.4e-9);
    decay.setLogMode(1);
    decay.setModel(model);
    decay.setConcentrationofProbe(50e-6);
    decay.setTolerance(1e-10);
    decay.setIteration(200);
    const auto count = static_cast<std::int32_t>(truth.size());
    decay.setInitialParameter(count, truth[0], count > 1 ? truth[1] : 0, count > 2 ? truth[2] : 0);
    decay.setFixation(0, 0, 0);
    for (int c = 1; c <= 20; ++c) {
      DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
      for (int i = 0; i < 30; ++i) col.LogI[static_cast<std::size_t>(i)] = decay.f(i, col);
    }
  }

  Worksheet ws;
  RecordingAnalyzerView view;
  RecordingEventPump pump;
  RecordingMessageBox messages;
  RecordingWindow mainWindow;
  frmDecayCurveAnalyzer decay{ws, view, pump, messages, mainWindow};
};

TEST_F(DecayFixture, ExactDataGiveStandardErrorsNearZeroAndNoWarning) {
  Load(4, {30, 4e8});
  decay.setTolerance(0.0001);
  decay.setInitialParameter(2, 21, 2.8e8, 0);
  decay.GAUSSNEWTON();
  ASSERT_EQ(decay.getStatus(), kStatusNormal);
  const FitStatistics st = AnalyzerFitStatistics(decay);
  EXPECT_EQ(st.n, 19u * 30u);  // column 1 is the reference, not fitted
  EXPECT_EQ(st.p, 2u);
  ASSERT_EQ(st.parameters.size(), 2u);
  EXPECT_EQ(st.parameters[1].name, "kq1");
  EXPECT_NEAR(st.parameters[1].value, 4e8, 1e-6 * 4e8);
  for (const ParameterStatistics& ps : st.parameters) {
    ASSERT_TRUE(ps.standardError);
    EXPECT_LT(*ps.standardError, kExactSeRel * ps.value) << ps.name;
  }
  EXPECT_TRUE(st.warnings.empty()) << st.warnings.front();
}

TEST(AtSolverRangeLimit, KnowsWhereTheLimitsPutValues) {
  struct Case {
    double slot;
    std::int32_t logMode;
    bool limited;
  };
  // A log-mode slot pulled down from above 50 lands on 10 within rounding.
  const double pulled = 60 / std::pow(10.0, std::log10(60.0) - 1);
  const std::vector<Case> cases = {
      {pulled, 1, true}, {10 + 9e-10, 1, true}, {10.001, 1, false}, {-12, 1, true}, {-9.9, 1, false},
      {3e24, 0, true},   {-2e24, 0, true},      {9e23, 0, false},   {10, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(AtSolverRangeLimit(c.slot, c.logMode), c.limited) << c.slot;
}

}  // namespace
}  // namespace morlan
