#include "fitting/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "fitting/gauss_newton.h"
#include "fitting/levenberg_marquardt.h"

namespace morlan {
namespace {

// y = a·e^(-b·x) + c·x + d + e·x² at eleven points (a = 2, b = 1.3,
// c = 0.4, d = 0.1, e = -0.02), plus `scatter`·sin(7x): five slots, more
// than an analyzer holds.
FitProblem FiveSlotProblem(std::vector<double> start, double scatter = 0) {
  FitProblem p;
  p.points = 11;
  for (const double s : start) p.params.push_back({s});
  p.residuals = [scatter](std::span<const double> v, std::size_t begin, std::size_t end, double* out) {
    for (std::size_t i = begin; i < end; ++i) {
      const double x = static_cast<double>(i) / 4;
      const double y = 2 * std::exp(-1.3 * x) + 0.4 * x + 0.1 - 0.02 * x * x + scatter * std::sin(7.0 * x);
      out[i - begin] = v[0] * std::exp(-v[1] * x) + v[2] * x + v[3] + v[4] * x * x - y;
    }
  };
  return p;
}

TEST(Solvers, FitProblemsOfMoreSlotsThanAnAnalyzerHolds) {
  for (const SolverMethod method : {SolverMethod::kGaussNewton, SolverMethod::kLevenbergMarquardt}) {
    SolverOptions options;
    options.method = method;
    options.tolerance = 1e-12;
    const FitProblem p = FiveSlotProblem({1.5, 1, 0, 0, 0});
    const SolverSummary s = RunSolver(p, options);
    EXPECT_EQ(s.outcome, SolverOutcome::kConverged);
    ASSERT_EQ(s.values.size(), 5u);
    const double truth[] = {2, 1.3, 0.4, 0.1, -0.02};
    for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(s.values[k], truth[k], 1e-4) << k;
    EXPECT_LT(s.sum, 1e-12);
  }
}

TEST(Solvers, EndWithTheCommandOfTheCallbackAfterItsIteration) {
  struct Case {
    SolverMethod method;
    SolverCommand command;
    SolverOutcome outcome;
  };
  const Case cases[] = {
      {SolverMethod::kGaussNewton, SolverCommand::kStop, SolverOutcome::kStopped},
      {SolverMethod::kGaussNewton, SolverCommand::kTimeLimit, SolverOutcome::kTimeLimit},
      {SolverMethod::kLevenbergMarquardt, SolverCommand::kStop, SolverOutcome::kStopped},
      {SolverMethod::kLevenbergMarquardt, SolverCommand::kTimeLimit, SolverOutcome::kTimeLimit},
  };
  for (const Case& c : cases) {
    SolverOptions options;
    options.method = c.method;
    options.tolerance = 1e-15;
    std::vector<double> seen;
    const SolverSummary s =
        RunSolver(FiveSlotProblem({1, 0.5, 0, 0, 0}), options, [&](const SolverProgress& at) {
          seen.push_back(at.iteration);
          return at.iteration == 2 ? c.command : SolverCommand::kContinue;
        });
    EXPECT_EQ(s.outcome, c.outcome);
    EXPECT_EQ(s.iterations, 2);
    EXPECT_EQ(seen, (std::vector<double>{1, 2}));
  }
}

TEST(Solvers, TheIterationLimitWinsOverACommandInTheSameIteration) {
  SolverOptions options;
  options.iterationLimit = 1;
  options.tolerance = 1e-15;
  const SolverSummary s = RunGaussNewton(FiveSlotProblem({1, 0.5, 0, 0, 0}), options,
                                         [](const SolverProgress&) { return SolverCommand::kStop; });
  // Iteration 1 is within the limit: the command ends the run there.
  EXPECT_EQ(s.outcome, SolverOutcome::kStopped);
  options.iterationLimit = 0;
  const SolverSummary t = RunGaussNewton(FiveSlotProblem({1, 0.5, 0, 0, 0}), options,
                                         [](const SolverProgress&) { return SolverCommand::kStop; });
  EXPECT_EQ(t.outcome, SolverOutcome::kIterationLimit);
}

TEST(Solvers, TheOutcomesGiveTheAnalyzersStatus) {
  struct Case {
    SolverOutcome outcome;
    bool reduced;
    std::int32_t status;
    bool failed;
  };
  const Case cases[] = {
      {SolverOutcome::kConverged, false, kStatusNormal, false},
      {SolverOutcome::kStopped, false, kStatusNormal, false},
      {SolverOutcome::kTimeLimit, false, kStatusNormal, false},
      {SolverOutcome::kStopped, true, kStatusReducedSolve, false},
      {SolverOutcome::kReducedSolve, true, kStatusReducedSolve, false},
      {SolverOutcome::kIterationLimit, true, kStatusLimitExceeded, false},
      {SolverOutcome::kSingularSystem, true, kStatusReducedSolve, true},
      {SolverOutcome::kResidualNotFinite, false, kStatusReducedSolve, true},
      {SolverOutcome::kStepNotFinite, false, kStatusReducedSolve, true},
      {SolverOutcome::kParameterNotFinite, false, kStatusReducedSolve, true},
  };
  for (const Case& c : cases) {
    SolverSummary s;
    s.outcome = c.outcome;
    s.reducedSolve = c.reduced;
    EXPECT_EQ(StatusOf(s), c.status) << static_cast<int>(c.outcome);
    EXPECT_EQ(SolverFailed(c.outcome), c.failed) << static_cast<int>(c.outcome);
    EXPECT_EQ(SolverMessage(c.outcome).empty(), !c.failed) << static_cast<int>(c.outcome);
  }
}

TEST(LevenbergMarquardt, StartedAtAMinimumStaysThereExactly) {
  SolverOptions options;
  options.method = SolverMethod::kLevenbergMarquardt;
  options.tolerance = 1e-14;
  const SolverSummary fitted = RunSolver(FiveSlotProblem({1.5, 1, 0, 0, 0}, 0.01), options);
  ASSERT_EQ(fitted.outcome, SolverOutcome::kConverged);
  ASSERT_GT(fitted.sum, 1e-5);
  options.tolerance = 1e-4;
  const SolverSummary again = RunSolver(FiveSlotProblem(fitted.values, 0.01), options);
  EXPECT_EQ(again.outcome, SolverOutcome::kConverged);
  // Not one step may raise the sum: it ends at or below where it began.
  EXPECT_LE(again.sum, again.initialSum);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(again.values[k], fitted.values[k], 1e-6) << k;
}

TEST(LevenbergMarquardt, KeepsASlotWithinItsBoundsAndFixedSlotsWhereTheyAre) {
  FitProblem p = FiveSlotProblem({1.5, 1, 0, 0, 0});
  p.params[1].high = 1.1;  // the free optimum lies near 1.3
  p.params[4].fixed = true;
  SolverOptions options;
  options.method = SolverMethod::kLevenbergMarquardt;
  const SolverSummary s = RunSolver(p, options);
  EXPECT_FALSE(SolverFailed(s.outcome));
  EXPECT_LE(s.values[1], 1.1);
  EXPECT_NEAR(s.values[1], 1.1, 1e-6);
  EXPECT_EQ(s.values[4], 0);
}

// S = (x - t)ᵀH(x - t), H = [[3, 1.5], [1.5, 1]], t = (-1, 2), from (1, 1),
// both slots held positive: the step takes slot 1 below 0, so it is
// halved, and the others' step solved again with it held then takes slot
// 2 below 0 as well (to -1), so it must be halved too. The minimum with
// x1 >= 0 lies at (0, 0.5).
TEST(LevenbergMarquardt, KeepsEverySlotThatMustStayPositiveAboveZero) {
  FitProblem p;
  p.points = 2;
  p.params = {{1, false, true}, {1, false, true}};
  p.residuals = [](std::span<const double> v, std::size_t begin, std::size_t end, double* out) {
    const double d1 = v[0] + 1, d2 = v[1] - 2;
    const double r[] = {std::sqrt(3.0) * d1 + 1.5 / std::sqrt(3.0) * d2, 0.5 * d2};
    for (std::size_t i = begin; i < end; ++i) out[i - begin] = r[i];
  };
  SolverOptions options;
  options.method = SolverMethod::kLevenbergMarquardt;
  options.tolerance = 1e-12;
  double lowest = 1;
  const SolverSummary s = RunSolver(p, options, [&](const SolverProgress& progress) {
    for (const double v : progress.values) lowest = std::min(lowest, v);
    return SolverCommand::kContinue;
  });
  EXPECT_GT(lowest, 0);
  EXPECT_GT(s.values[0], 0);
  EXPECT_LT(s.values[0], 1e-6);
  EXPECT_NEAR(s.values[1], 0.5, 1e-6);
}

TEST(LevenbergMarquardt, AResidualItCannotComputeAtTheStartEndsTheRun) {
  FitProblem p = FiveSlotProblem({1, 1, 0, 0, 0});
  p.residuals = [](std::span<const double>, std::size_t begin, std::size_t end, double* out) {
    for (std::size_t i = begin; i < end; ++i) out[i - begin] = std::nan("");
  };
  SolverOptions options;
  options.method = SolverMethod::kLevenbergMarquardt;
  EXPECT_EQ(RunSolver(p, options).outcome, SolverOutcome::kResidualNotFinite);
}

// Slots 2 and 4 of the five held at values off the truth: the partial
// problem sees exactly the full problem's residuals with them in place,
// and fits the other three alone, leaving the held ones where they are.
TEST(FitProblem, APartialProblemFitsItsSlotsWithTheOthersHeld) {
  const FitProblem full = FiveSlotProblem({1.5, 1, 0, 0, 0});
  const std::vector<double> at = {1.5, 1.25, 0, 0.2, 0};
  const std::vector<std::size_t> kept = {0, 2, 4};
  const FitProblem part = PartialProblem(full, kept, at);
  ASSERT_EQ(part.params.size(), 3u);
  EXPECT_EQ(part.Starts(), (std::vector<double>{1.5, 0, 0}));
  std::vector<double> a, b;
  part.ResidualsAt(std::vector<double>{2.5, 0.3, -0.1}, a);
  full.ResidualsAt(std::vector<double>{2.5, 1.25, 0.3, 0.2, -0.1}, b);
  EXPECT_EQ(a, b);

  SolverOptions options;
  options.tolerance = 1e-14;
  const SolverSummary s = RunSolver(part, options);
  ASSERT_EQ(s.values.size(), 3u);
  // No choice of the three lowers the sum further: each step away raises it.
  for (std::size_t j = 0; j < 3; ++j)
    for (const double h : {-1e-4, 1e-4}) {
      std::vector<double> moved = s.values;
      moved[j] += h;
      EXPECT_GT(part.SumAt(moved), s.sum) << j;
    }
}

// The log-mode rule's helpers: log mode 1 holds logarithms, log mode 0
// (and any other mode) the constants.
TEST(LogModeRule, SlotsOfLogarithmsScalesAndHeldValuesFollowTheMode) {
  EXPECT_EQ(SlotOfLogarithm(0.7, kLogModeLogs), 0.7);
  EXPECT_EQ(SlotOfLogarithm(0.7, kLogModeValues), ConstantOfSlot(0.7, kLogModeLogs));
  EXPECT_EQ(SlotOfLogarithm(0.7, 2), ConstantOfSlot(0.7, kLogModeLogs));

  EXPECT_TRUE(ConstantStaysPositive(false, kLogModeLogs));
  EXPECT_FALSE(ConstantStaysPositive(false, kLogModeValues));
  EXPECT_TRUE(ConstantStaysPositive(true, kLogModeValues));

  EXPECT_EQ(SlotScale(-0.25, kLogModeLogs), 1);
  EXPECT_EQ(SlotScale(-3, kLogModeLogs), 3);
  EXPECT_EQ(SlotScale(-0.25, kLogModeValues), 0.25);
  EXPECT_GT(SlotScale(0, kLogModeValues), 0);

  struct Case {
    double constant;
    bool positive;
    std::int32_t mode;
    bool holds;
  };
  const Case cases[] = {
      {-1, false, kLogModeValues, true},  {-1, true, kLogModeValues, false},
      {0, true, kLogModeValues, false},   {2e25, false, kLogModeValues, false},
      {-1, false, kLogModeLogs, false},   {1e21, false, kLogModeLogs, true},
      {1e22, false, kLogModeLogs, false}, {-1, true, 2, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SlotCanHold(c.constant, c.positive, c.mode), c.holds) << c.constant << " " << c.mode;
}

}  // namespace
}  // namespace morlan
