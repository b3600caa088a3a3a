#include "fitting/model_estimation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/model_catalogue.h"
#include "decay_columns.h"
#include "fitting/parallel_passes.h"
#include "report_checks.h"
#include "support/recording_platform.h"

namespace morlan {
namespace {

constexpr double kTau0 = 5e-9;  // s
constexpr double kCp = 50e-6;   // M
constexpr double kSameMinimum = 1e-6;
constexpr double kRecovered = 1e-6;

struct Truth {
  std::int32_t model;
  std::int32_t count;
  ParamVector p;
};

// Constants of a plausible experiment for every model.
constexpr Truth kTruths[] = {
    {1, 1, {0, 5e9, 0, 0}},     {2, 3, {0, 50, 1e7, 2e9}}, {3, 2, {0, 12, 3e9, 0}},
    {4, 2, {0, 50, 1e8, 0}},    {5, 1, {0, 40, 0, 0}},     {6, 3, {0, 10, 1e8, 3e9}},
    {7, 2, {0, 12, 3e9, 0}},    {8, 2, {0, 10, 1e8, 0}},   {9, 1, {0, 20, 0, 0}},
    {10, 3, {0, 10, 1e8, 3e9}}, {11, 2, {0, 10, 1e8, 0}},  {12, 3, {0, 0.5, 1e9, 8e9}},
    {13, 2, {0, 0.5, 3e9, 0}},
};

// The field slot k of `model` is typed into (every slot the tests use
// exists).
PanelField FieldOf(std::int32_t model, AnalysisMethod method, int k) {
  const ModelSlot* slot = FindSlot(model, method, k);
  return slot ? slot->field : PanelField::K;
}

// The start-up panel's value of a field.
double StartUpValue(PanelField field) {
  switch (field) {
    case PanelField::K:
      return 50;
    case PanelField::F:
      return 0.5;
    case PanelField::kq1:
      return 1e7;
    default:
      return 1e6;
  }
}

ParamVector StartUp(std::int32_t model, AnalysisMethod method, std::int32_t count) {
  ParamVector p{};
  for (int k = 1; k <= count; ++k) p[k] = StartUpValue(FieldOf(model, method, k));
  return p;
}

// Whether fitted constants are the truth: model 11's relation only knows
// K·kq1 / (1 + K·Cp); model 12's two sites may come back exchanged (F to
// 1/F with the two rate constants swapped).
::testing::AssertionResult SameConstants(const Truth& t, AnalysisMethod method, const ParamVector& c) {
  const auto near = [](double a, double b) { return std::fabs(a - b) <= kRecovered * std::fabs(b); };
  bool same = true;
  if (t.model == 11 && method == AnalysisMethod::SternVolmer) {
    same = near(c[1] * c[2] / (1 + c[1] * kCp), t.p[1] * t.p[2] / (1 + t.p[1] * kCp));
  } else {
    for (int k = 1; k <= t.count; ++k) same = same && near(c[k], t.p[k]);
    if (!same && t.model == 12) same = near(c[1], 1 / t.p[1]) && near(c[2], t.p[3]) && near(c[3], t.p[2]);
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "model " << t.model << ": " << c[1] << ", " << c[2] << ", " << c[3];
}

// Deterministic draws of standard normal noise.
class Noise {
 public:
  explicit Noise(unsigned seed) : engine_(seed) {}
  double operator()() { return normal_(engine_); }

 private:
  std::mt19937 engine_;
  std::normal_distribution<double> normal_;
};

template <class Analyzer>
class EstimationTest : public ::testing::Test {
 protected:
  // The analysis as the start-up panel runs it: log mode, 100
  // iterations, tolerance 1e-4, from `start`.
  ParamVector Analyse(Analyzer& a, std::int32_t count, const ParamVector& start, int logMode = 1) {
    a.setLogMode(static_cast<std::int16_t>(logMode));
    a.setInitialParameter(count, start[1], start[2], start[3]);
    a.setFixation(0, 0, 0);
    a.setAboveZero(1, 1, 1);
    a.setIteration(100);
    a.setTolerance(0.0001);
    a.GAUSSNEWTON();
    ParamVector c{};
    for (int k = 1; k <= count; ++k)
      c[k] = logMode == 1 ? std::exp(a.SolverState().Param[k]) : a.SolverState().Param[k];
    return c;
  }

  // The residual sum at `c` (the constants themselves, not logarithms).
  double SumAt(Analyzer& a, const ParamVector& c, std::int32_t count) {
    a.setLogMode(0);
    a.setInitialParameter(count, c[1], c[2], c[3]);
    return ResidualSum(a);
  }

  // A careful multi-start search: the truth and 24 random starts spread
  // log-uniformly over the constants' bounds, each iterated far past the
  // analyses' tolerance; the lowest residual sum reached.
  double ReferenceMinimum(Analyzer& a, AnalysisMethod method, const Truth& t) {
    std::mt19937 engine(7);
    double best = INFINITY;
    for (int start = 0; start <= 24; ++start) {
      ParamVector p = t.p;
      if (start > 0) {
        for (int k = 1; k <= t.count; ++k) {
          const SearchBounds b = BoundsOf(FieldOf(t.model, method, k));
          p[k] = std::exp(std::uniform_real_distribution<double>(std::log(b.low), std::log(b.high))(engine));
        }
      }
      a.setLogMode(1);
      a.setInitialParameter(t.count, p[1], p[2], p[3]);
      a.setFixation(0, 0, 0);
      a.setIteration(200);
      a.setTolerance(1e-12);
      a.GAUSSNEWTON();
      const double S = ResidualSum(a);
      if (S < best) best = S;
    }
    return best;
  }

  RecordingAnalyzerView view;
  RecordingEventPump pump;
  RecordingMessageBox messages;
  RecordingWindow mainWindow;
};

class SternVolmerEstimation : public EstimationTest<frmSternVolmerAnalyzer> {
 protected:
  // Ten concentrations 0..45 mM; I0/I from the truth, with `noise`
  // relative noise on each intensity.
  QuenchingRatios Load(const Truth& t, double noise = 0, unsigned seed = 1) {
    sv.setLogMode(0);
    sv.setModel(t.model);
    sv.setTauZero(kTau0);
    sv.setConcentrationofProbe(kCp);
    sv.setInitialParameter(t.count, t.p[1], t.p[2], t.p[3]);
    Noise g(seed);
    QuenchingRatios r;
    r.tau0 = kTau0;
    for (int i = 0; i < 10; ++i) {
      const double x = 0.005 * i;
      r.x.push_back(x);
      r.y.push_back(i == 0 ? 1 : sv.getfvalue(x) * (1 + noise * g()));
    }
    sv.setDatanumber(10);
    for (int i = 0; i < 10; ++i) {
      sv.setDX(r.x[static_cast<std::size_t>(i)], i + 1);
      sv.setDY(r.y[static_cast<std::size_t>(i)], i + 1);
    }
    PrepareStartUp(t);
    return r;
  }

  void PrepareStartUp(const Truth& t) {
    const ParamVector s = StartUp(t.model, AnalysisMethod::SternVolmer, t.count);
    sv.setLogMode(1);
    sv.setInitialParameter(t.count, s[1], s[2], s[3]);
    sv.setFixation(0, 0, 0);
    sv.setAboveZero(1, 1, 1);
  }

  frmSternVolmerAnalyzer sv{view, pump, messages, mainWindow};
};

TEST_F(SternVolmerEstimation, ExactDataGiveTheirConstantsBackFromTheStartUpPanel) {
  for (const Truth& t : kTruths) {
    const QuenchingRatios r = Load(t);
    const ConstantEstimate e = EstimateConstants(sv, r);
    ASSERT_TRUE(e.found) << "model " << t.model;
    EXPECT_TRUE(SameConstants(t, AnalysisMethod::SternVolmer, Analyse(sv, t.count, e.constants)));
  }
}

// 1 % noise on each intensity, two draws per model: the estimate is the
// lowest residual sum the reference search reaches, and its sum is the sum
// at the constants it hands out.
TEST_F(SternVolmerEstimation, NoisyDataReachTheLowestSumAMultiStartSearchFinds) {
  for (const Truth& t : kTruths) {
    for (const unsigned seed : {1u, 2u}) {
      const QuenchingRatios r = Load(t, 0.01, seed);
      const ConstantEstimate e = EstimateConstants(sv, r);
      ASSERT_TRUE(e.found) << "model " << t.model;
      EXPECT_EQ(e.sse, SumAt(sv, e.constants, t.count)) << "model " << t.model;
      const double reference = ReferenceMinimum(sv, AnalysisMethod::SternVolmer, t);
      EXPECT_LE(e.sse, reference * (1 + kSameMinimum)) << "model " << t.model << " seed " << seed;
    }
  }
}

TEST_F(SternVolmerEstimation, KeepsAHeldConstantAndLeavesTheAnalyzerAsItWas) {
  const Truth t{3, 2, {0, 12, 3e9, 0}};
  const QuenchingRatios r = Load(t);
  sv.setLogMode(0);
  sv.setInitialParameter(2, 50, 3e9, 0);
  sv.setFixation(0, 1, 0);
  sv.setAboveZero(1, 1, 1);
  const GaussNewtonState before = sv.SolverState();
  const ConstantEstimate e = EstimateConstants(sv, r);
  ASSERT_TRUE(e.found);
  EXPECT_EQ(e.constants[2], 3e9);
  EXPECT_NEAR(e.constants[1], 12, 12 * kRecovered);
  const GaussNewtonState& after = sv.SolverState();
  EXPECT_EQ(after.Param, before.Param);
  EXPECT_EQ(after.LogMode, before.LogMode);
  EXPECT_EQ(after.AboveZero, before.AboveZero);
  EXPECT_EQ(after.Fixed, before.Fixed);
}

TEST_F(SternVolmerEstimation, FindsNothingWhereTheModelCannotBeEvaluated) {
  Load({5, 1, {0, 40, 0, 0}});
  sv.setConcentrationofProbe(NAN);
  EXPECT_FALSE(EstimateConstants(sv, {}).found);
}

class DecayEstimation : public EstimationTest<frmDecayCurveAnalyzer> {
 protected:
  // Four columns at 0..30 mM, 30 points 1 ns apart (or `columns` of
  // `points`), LogI from the truth with `noise` (log10 units) added.
  void Load(const Truth& t, double noise = 0, unsigned seed = 1, int columns = 4, int points = 30) {
    testing::BuildReferenceColumns(ws, columns, points, 0.03 / (columns - 1), 30e-9 / points);
    decay.setLogMode(0);
    decay.setModel(t.model);
    decay.setConcentrationofProbe(kCp);
    decay.setInitialParameter(t.count, t.p[1], t.p[2], t.p[3]);
    Noise g(seed);
    for (int c = 1; c <= ws.DataCount; ++c) {
      DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
      for (int i = 0; i <= col.LastPoint; ++i)
        col.LogI[static_cast<std::size_t>(i)] = decay.f(i, col) + noise * g();
    }
    const ParamVector s = StartUp(t.model, AnalysisMethod::Decay, t.count);
    decay.setLogMode(1);
    decay.setInitialParameter(t.count, s[1], s[2], s[3]);
    decay.setFixation(0, 0, 0);
    decay.setAboveZero(1, 1, 1);
  }

  Worksheet ws;
  frmDecayCurveAnalyzer decay{ws, view, pump, messages, mainWindow};
};

// One case per model, so that each stays well inside the time a test may
// take under the sanitizers on two cores.
std::vector<Truth> EveryDecayTruth() {
  std::vector<Truth> truths;
  for (const Truth& t : kTruths)
    if (HasDecayForm(t.model)) truths.push_back(t);
  return truths;
}

class DecayEstimationOnExactData : public DecayEstimation, public ::testing::WithParamInterface<Truth> {};

INSTANTIATE_TEST_SUITE_P(EveryModel, DecayEstimationOnExactData, ::testing::ValuesIn(EveryDecayTruth()),
                         [](const ::testing::TestParamInfo<Truth>& param) {
                           return "Model" + std::to_string(param.param.model);
                         });

TEST_P(DecayEstimationOnExactData, GivesTheConstantsBackFromTheStartUpPanel) {
  const Truth& t = GetParam();
  Load(t);
  const ConstantEstimate e = EstimateConstants(decay, LifetimeRatios(ws));
  ASSERT_TRUE(e.found);
  EXPECT_TRUE(SameConstants(t, AnalysisMethod::Decay, Analyse(decay, t.count, e.constants)));
}

struct NoisyDecays {
  int columns, points;
  Truth truth;
};

// On the small sheet every start descends to the end; on the large one
// (more points than the coarse search takes) the starts are scouted first.
// One case per sheet and model, so that each stays well inside the time a
// test may take under the sanitizers on two cores.
std::vector<NoisyDecays> EveryNoisySheet() {
  std::vector<NoisyDecays> cases;
  for (const auto& [columns, points] : {std::pair{4, 30}, std::pair{9, 45}})
    for (const Truth& t : kTruths)
      if (HasDecayForm(t.model)) cases.push_back({columns, points, t});
  return cases;
}

class DecayEstimationOnNoisyData : public DecayEstimation,
                                   public ::testing::WithParamInterface<NoisyDecays> {};

INSTANTIATE_TEST_SUITE_P(EverySheetAndModel, DecayEstimationOnNoisyData,
                         ::testing::ValuesIn(EveryNoisySheet()),
                         [](const ::testing::TestParamInfo<NoisyDecays>& param) {
                           return "Model" + std::to_string(param.param.truth.model) + "On" +
                                  std::to_string(param.param.columns) + "Columns";
                         });

TEST_P(DecayEstimationOnNoisyData, ReachesTheLowestSumAMultiStartSearchFinds) {
  const NoisyDecays& sheet = GetParam();
  const Truth& t = sheet.truth;
  Load(t, 0.004, 1, sheet.columns, sheet.points);
  const ConstantEstimate e = EstimateConstants(decay, LifetimeRatios(ws));
  ASSERT_TRUE(e.found);
  EXPECT_EQ(e.sse, SumAt(decay, e.constants, t.count));
  EXPECT_LE(e.sse, ReferenceMinimum(decay, AnalysisMethod::Decay, t) * (1 + kSameMinimum));
}

// A sheet large enough for the search to share its sums and descents out
// over the cores: the estimate has the same bits on one thread and on
// several.
TEST_F(DecayEstimation, GivesTheSameBitsOnAnyNumberOfThreads) {
  const Truth t{10, 3, {0, 10, 1e8, 3e9}};
  Load(t, 0.004, 3, 9, 45);
  ASSERT_GT(decay.FittedPointCount(), 300u);
  std::vector<ConstantEstimate> estimates;
  for (const int threads : {1, 4}) {
    SetPassThreads(threads);
    estimates.push_back(EstimateConstants(decay, LifetimeRatios(ws)));
  }
  SetPassThreads(0);
  ASSERT_TRUE(estimates[0].found);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(estimates[1].sse), std::bit_cast<std::uint64_t>(estimates[0].sse));
  for (int k = 1; k <= t.count; ++k)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(estimates[1].constants[k]),
              std::bit_cast<std::uint64_t>(estimates[0].constants[k]));
}

TEST(LifetimeRatios, AreTheMeanLifetimesAgainstTheConcentration) {
  Worksheet ws;
  ws.DataCount = 2;
  ws.DataColumns[1].Component = 2;
  ws.DataColumns[1].A = {0, 2, 1, 0};
  ws.DataColumns[1].Tau = {0, 4e-9, 7e-9, 0};  // mean 5 ns
  ws.DataColumns[2].Qtotal = 0.01;
  ws.DataColumns[2].Component = 1;
  ws.DataColumns[2].A = {0, 3, 0, 0};
  ws.DataColumns[2].Tau = {0, 2.5e-9, 0, 0};
  const QuenchingRatios r = LifetimeRatios(ws);
  EXPECT_DOUBLE_EQ(r.tau0, 5e-9);
  EXPECT_EQ(r.x, (std::vector<double>{0, 0.01}));
  ASSERT_EQ(r.y.size(), 2u);
  EXPECT_DOUBLE_EQ(r.y[1], 2);
}

}  // namespace
}  // namespace morlan
