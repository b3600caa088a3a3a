#include "fitting/gauss_newton.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "core/elementary.h"
#include "fitting/analyzer_shell.h"
#include "fitting/parallel_passes.h"
#include "support/recording_platform.h"

namespace morlan {
namespace {

constexpr double kRelTol = 1e-12;
constexpr double kInf = std::numeric_limits<double>::infinity();

using ResidualOf = std::function<double(const ParamVector&)>;

// Residual functions of the slots as the points of a fit.
struct FakePoints {
  const std::vector<ResidualOf>& residuals;
  std::size_t Count() const { return residuals.size(); }
  void Residuals(const ParamVector& param, std::size_t begin, std::size_t end, double* out) const {
    for (std::size_t i = begin; i < end; ++i) out[i - begin] = residuals[i](param);
  }
};

// Residual a1·p1 + a2·p2 + a3·p3 - y.
ResidualOf Linear(double a1, double a2, double a3, double y) {
  return [=](const ParamVector& p) { return a1 * p[1] + a2 * p[2] + a3 * p[3] - y; };
}

class GaussNewtonRun : public ::testing::Test {
 protected:
  void Start(std::int32_t count, ParamVector initial, double limit = 100) {
    state.ParamCount = count;
    state.Param = initial;
    state.IterationLimit = limit;
    state.Tolerance = 0.0001;
  }
  void Run() {
    const FakePoints points{residuals};
    const FitProblem problem =
        StateProblem(state, points.Count(),
                     [&points](const ParamVector& p, std::size_t begin, std::size_t end, double* out) {
                       points.Residuals(p, begin, end, out);
                     });
    summary = RunInWindow(state, problem, StateOptions(state), progress, pump, messages, &stop);
  }

  GaussNewtonState state;
  SolverSummary summary;
  std::vector<ResidualOf> residuals;
  RecordingProgressBar progress;
  RecordingEventPump pump;
  RecordingMessageBox messages;
  std::int16_t stop = 0;
};

TEST(DifferenceStep, ShrinksOverTheFirstFiveIterations) {
  struct Case {
    double param, exenum, expected;
  };
  // The last three: counts a fit does not make, 2^(m + 3) as Pow gives it.
  const Case cases[] = {
      {0, 0, 1.0 / 8},    {0, 4, 1.0 / 128},
      {0, 9, 1.0 / 128},  {2, 0, 0.25},
      {2, 1, 0.125},      {2, 2, 2.0 / 32},
      {-3, 3, -3.0 / 64}, {3, 1.5, 3 / Pow(2.0, 4.5)},
      {3, -1, 0.75},      {3, -2.5, 3 / Pow(2.0, 0.5)},
  };

  for (const Case& c : cases)
    EXPECT_EQ(DifferenceStep(c.param, c.exenum), c.expected) << c.param << " at " << c.exenum;
}

TEST(LimitRange, PullsExtremeValuesBackByPowersOfTen) {
  // Log10's literal divisor makes 60 come back as 10 only to about 1e-11.
  constexpr double kLog10DivisorTol = 1e-10;
  struct Case {
    double param;
    std::int32_t logMode;
    double expected;
    double relTol;
  };
  const Case cases[] = {
      {3e30, 0, 3e24, kRelTol},
      {-7e26, 0, -7e24, kRelTol},
      {9.9e24, 0, 9.9e24, 0},
      {-9.9e24, 0, -9.9e24, 0},
      {60, 1, 10, kLog10DivisorTol},
      {-60, 1, -60 / std::pow(10.0, 0.75), kRelTol},
      {-51, 1, -51 / std::pow(10.0, 0.5), kRelTol},
      {50, 1, 50, 0},
      {-50, 1, -50, 0},
      {3e30, 2, 3e30, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(LimitRange(c.param, c.logMode), c.expected, std::fabs(c.expected) * c.relTol)
        << c.param << " in log mode " << c.logMode;
}

TEST(UpdateParameters, HalvesAPositiveParameterInsteadOfSteppingToZeroOrBelow) {
  GaussNewtonState s;
  s.ParamCount = 3;
  s.Param = {0, 2.0, 2.0, 2.0};
  s.AboveZero = {0, 1, 1, 0};
  UpdateParameters(s, {0, -3.0, -2.0, -3.0});
  EXPECT_EQ(s.Param[1], 1.0);   // would be -1
  EXPECT_EQ(s.Param[2], 1.0);   // would land exactly on 0
  EXPECT_EQ(s.Param[3], -1.0);  // may go negative
}

TEST(UpdateParameters, KeepsFixedParametersButStillLimitsTheirRange) {
  GaussNewtonState s;
  s.ParamCount = 2;
  s.LogMode = 0;
  s.Param = {0, 5.0, 3e30};
  s.Fixed = {0, 1, 1};
  UpdateParameters(s, {0, 1.0, 1.0});
  EXPECT_EQ(s.Param[1], 5.0);
  EXPECT_NEAR(s.Param[2], 3e24, 3e24 * kRelTol);
}

TEST(HasConverged, ComparesTheRelativeChangeStrictlyAndAcceptsAnExactFit) {
  EXPECT_TRUE(HasConverged(1.00005, 1.0, 0.0001));
  EXPECT_FALSE(HasConverged(1.5, 1.0, 0.0001));
  EXPECT_FALSE(HasConverged(0.5, 1.0, 0.5));  // |1 - 0.5| is not below 0.5
  EXPECT_TRUE(HasConverged(0.0, 4.0, 0.0001));
  EXPECT_TRUE(HasConverged(0.0, 0.0, 0.0001));
}

TEST_F(GaussNewtonRun, StopsInTheFirstIterationWhenTheFirstSumIsNearOne) {
  Start(1, {0, 7.0});
  residuals = {[](const ParamVector&) { return 1.0; }};
  Run();
  EXPECT_EQ(state.exenum, 0);
  EXPECT_EQ(state.Param[1], 7.0);
  EXPECT_EQ(state.Status, kStatusNormal);
  EXPECT_EQ(pump.calls, 0);
}

TEST_F(GaussNewtonRun, SolvesALinearProblemInOneStepAndEndsOnTheExactFit) {
  // p1 + p2 = 3, p1 - p2 = 1: dyadic throughout, so the step is exact and
  // the next residual sum is exactly 0.
  Start(2, {0, 0.0, 0.0});
  residuals = {Linear(1, 1, 0, 3), Linear(1, -1, 0, 1), Linear(2, 0, 0, 4)};
  Run();
  EXPECT_EQ(state.Param[1], 2.0);
  EXPECT_EQ(state.Param[2], 1.0);
  EXPECT_EQ(state.exenum, 1);
  EXPECT_EQ(state.Status, kStatusNormal);
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(progress.minimum, 0);
  EXPECT_EQ(progress.maximum, 101);
  EXPECT_EQ(progress.values, std::vector<double>{1});
  EXPECT_EQ(pump.calls, 1);
}

TEST_F(GaussNewtonRun, IterationLimitZeroMakesOneUpdateAndExceedsTheLimit) {
  Start(1, {0, 0.0}, 0);
  residuals = {Linear(1, 0, 0, 3)};
  Run();
  EXPECT_EQ(state.Param[1], 3.0);
  EXPECT_EQ(state.exenum, 1);
  EXPECT_EQ(state.Status, kStatusLimitExceeded);
  EXPECT_EQ(progress.maximum, 1);
  EXPECT_TRUE(progress.values.empty());
  EXPECT_EQ(pump.calls, 1);
}

TEST_F(GaussNewtonRun, AdvancesTheProgressAndPumpsOncePerIteration) {
  Start(1, {0, 0.0});
  residuals = {[](const ParamVector& p) { return std::exp(p[1]) - 5; }};
  Run();
  ASSERT_EQ(state.Status, kStatusNormal);
  EXPECT_NEAR(state.Param[1], std::log(5.0), 1e-6);
  const int iterations = static_cast<int>(state.exenum);
  EXPECT_GT(iterations, 2);
  EXPECT_EQ(pump.calls, iterations);
  ASSERT_EQ(progress.values.size(), static_cast<std::size_t>(iterations));
  for (int i = 0; i < iterations; ++i) EXPECT_EQ(progress.values[static_cast<std::size_t>(i)], i + 1);
}

// The iteration written as one loop over the points, each evaluated with
// its difference steps in turn, the slot moved by h and back by
// subtracting h: what the pass-wise iteration must reproduce bit for bit.
void PointByPointRun(GaussNewtonState& st, const std::vector<ResidualOf>& residuals) {
  const std::int32_t n = st.UsedParams();
  st.exenum = 0;
  st.Status = kStatusNormal;
  double S = 1.0;
  for (;;) {
    const double S_prev = S;
    S = 0;
    NormalMatrix N{};
    NormalVector g{}, J{}, h{};
    for (std::int32_t k = 1; k <= n; ++k) h[k] = DifferenceStep(st.Param[k], st.exenum);
    for (const ResidualOf& r : residuals) {
      const double r0 = r(st.Param);
      S = S + r0 * r0;
      for (std::int32_t k = 1; k <= n; ++k) {
        st.Param[k] = st.Param[k] + h[k];
        J[k] = (r(st.Param) - r0) / h[k];
        st.Param[k] = st.Param[k] - h[k];
      }
      for (std::int32_t k = 1; k <= n; ++k)
        for (std::int32_t l = 1; l <= n; ++l) N[k][l] = N[k][l] + J[k] * J[l];
      for (std::int32_t k = 1; k <= n; ++k) g[k] = g[k] - r0 * J[k];
    }
    if (HasConverged(S, S_prev, st.Tolerance)) return;
    ASSERT_EQ(GaussianElimination(N, g, n), 0);
    UpdateParameters(st, g);
    st.exenum = st.exenum + 1;
    if (st.exenum > st.IterationLimit) {
      st.Status = kStatusLimitExceeded;
      return;
    }
  }
}

TEST_F(GaussNewtonRun, EvaluatesPassWiseWithTheBitsOfThePointByPointLoop) {
  // 300 points of p2·e^(-p1·x) + p3·x with a little scatter, started where
  // (p + h) - h differs from p, so the slots drift over the first points.
  std::vector<ResidualOf> points;
  for (int i = 0; i < 300; ++i) {
    const double x = i / 100.0;
    const double y = 2.5 * std::exp(-1.7 * x) + 0.3 * x + 1e-3 * std::sin(3.0 * i);
    points.push_back([x, y](const ParamVector& p) { return p[2] * std::exp(-p[1] * x) + p[3] * x - y; });
  }
  const ParamVector initial = {0, 1.1, 3.912023005428146, 0.7};
  bool drifts = false;
  for (int k = 1; k <= 3; ++k)
    drifts = drifts || SlotDrift(initial[k], DifferenceStep(initial[k], 0), 300).Settled() > 0;
  ASSERT_TRUE(drifts) << "the case must make the slots drift";

  GaussNewtonState reference;
  reference.ParamCount = 3;
  reference.Param = initial;
  reference.Tolerance = 1e-10;
  PointByPointRun(reference, points);
  ASSERT_GT(reference.exenum, 3);

  for (const int threads : {1, 2, 8}) {
    SetPassThreads(threads);
    Start(3, initial);
    state.Tolerance = 1e-10;
    residuals = points;
    Run();
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(state.Param[k]),
                std::bit_cast<std::uint64_t>(reference.Param[k]))
          << "slot " << k << " on " << threads << " threads";
    EXPECT_EQ(state.exenum, reference.exenum);
    EXPECT_EQ(state.Status, reference.Status);
  }
  SetPassThreads(0);
}

TEST(SlotDrift, FollowsTheSlotAsEachPointMovesItAndBack) {
  // ln 50 + ln 50 / 8 does not fit in a double: the round trip moves it.
  const double p = 3.912023005428146, h = p / 8;
  const SlotDrift drift(p, h, 10);
  double slot = p;
  for (std::size_t i = 0; i <= 10; ++i) {
    EXPECT_EQ(drift.At(i), slot) << i;
    slot = (slot + h) - h;
  }
  EXPECT_GT(drift.Settled(), 0u);
  EXPECT_EQ(SlotDrift(2.0, 0.25, 10).Settled(), 0u);
}

TEST_F(GaussNewtonRun, ParameterOneWithoutInfluenceLeavesTheStepUnsolved) {
  // Column 1 of the normal matrix is zero: the first solve returns 1, the
  // status stays 1 and the right-hand side itself becomes the step.
  Start(2, {0, 4.0, 0.0}, 0);
  residuals = {Linear(0, 2, 0, 3)};
  const double r0 = -3, J2 = 2;
  Run();
  EXPECT_EQ(state.Status, kStatusLimitExceeded);  // limit 0: Status 2 after the step
  EXPECT_EQ(state.Param[1], 4.0);
  EXPECT_EQ(state.Param[2], -r0 * J2);
}

TEST_F(GaussNewtonRun, ParameterThreeWithoutInfluenceReducesTheSolve) {
  Start(3, {0, 0.0, 0.0, 9.0});
  residuals = {Linear(1, 1, 0, 3), Linear(1, -1, 0, 1)};
  Run();
  EXPECT_EQ(state.Status, kStatusReducedSolve);
  EXPECT_EQ(state.Param[1], 2.0);
  EXPECT_EQ(state.Param[2], 1.0);
  EXPECT_EQ(state.Param[3], 9.0);
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(GaussNewtonRun, StopTakesEffectAtTheEndOfTheIterationInProgress) {
  const auto residual = [](const ParamVector& p) { return std::exp(p[1]) - 50; };

  // Reference: the state after exactly two iterations (limit 1 ends there).
  Start(1, {0, 0.0}, 1);
  residuals = {residual};
  Run();
  ASSERT_EQ(state.exenum, 2);
  const double afterTwo = state.Param[1];

  Start(1, {0, 0.0});
  pump.calls = 0;
  progress.values.clear();
  pump.onPump = [&] {
    if (pump.calls == 2) stop = -1;
  };
  Run();
  EXPECT_EQ(state.exenum, 2);
  EXPECT_EQ(state.Param[1], afterTwo);
  EXPECT_EQ(state.Status, kStatusNormal);
  EXPECT_EQ(progress.values.back(), 2);
}

TEST_F(GaussNewtonRun, ValuesThatCannotBeComputedEndTheRunWithStatusThree) {
  struct Case {
    const char* name;
    ParamVector initial;
    ResidualOf residual;
    const char* message;
    double exenum;
  };
  const Case cases[] = {
      {"residual sum at the start",
       {0, 1.0},
       [](const ParamVector&) { return std::numeric_limits<double>::quiet_NaN(); },
       kResidualFaultMessage,
       0},
      // The step to 10 overflows the model: back to the parameters before it.
      {"residual sum after a step",
       {0, 0.0},
       [](const ParamVector& p) { return p[1] > 5 ? kInf : p[1] - 10; },
       kResidualFaultMessage,
       1},
      // The stepped residual overflows, the solve yields NaN.
      {"step",
       {0, 0.96875},
       [](const ParamVector& p) { return p[1] < 1 ? p[1] : kInf; },
       kStepFaultMessage,
       0},
      // A finite step of 5e307 from 1.5e308 overflows the parameter.
      {"parameter",
       {0, 1.5e308},
       [](const ParamVector& p) { return 1e154 - 2e-154 * (p[1] - 1.5e308); },
       kParameterFaultMessage,
       0},
  };
  for (const Case& c : cases) {
    Start(1, c.initial);
    residuals = {c.residual};
    messages.messages.clear();
    Run();
    EXPECT_EQ(state.Status, kStatusReducedSolve) << c.name;
    EXPECT_EQ(state.exenum, c.exenum) << c.name;
    EXPECT_EQ(state.Param[1], c.initial[1]) << c.name;
    ASSERT_EQ(messages.messages.size(), 1u) << c.name;
    EXPECT_EQ(messages.messages[0], c.message) << c.name;
  }
}

TEST(GaussNewtonMessages, AskForOtherInitialValues) {
  EXPECT_EQ(std::string(kSolverFailureMessage),
            "Gauss-Newton法でエラーが起こりました\r\n初期値を変えて実行してみてください");
  for (const char* m : {kResidualFaultMessage, kStepFaultMessage, kParameterFaultMessage})
    EXPECT_NE(std::string(m).find("\r\nPlease try other initial values."), std::string::npos);
}

}  // namespace
}  // namespace morlan
