// The raw comparison against an independent SciPy comparison of the same
// series (tools/global_fit_reference.py --comparison): the model a series
// was made from first or within ΔAICc 2 at least as often as there, the
// same deviance for every model both fits determine, and the same Akaike
// weights and likelihood-ratio tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "fitting/raw_decay_comparison.h"
#include "raw_comparison_reference.h"

namespace morlan {
namespace {

using raw_comparison_reference::kSeries;

constexpr double kDevianceTol = 1e-4;  // relative
// Weights and p values from deviances that agree to kDevianceTol·D.
constexpr double kWeightTol = 1e-3;
constexpr double kPTol = 1e-3;

GlobalDecayInput InputOf(const raw_comparison_reference::Series& s) {
  GlobalDecayInput in;
  in.channelWidthNs = s.channelWidthNs;
  in.probeConcentration = s.probeConcentration;
  for (std::size_t c = 0; c < s.concentrations.size(); ++c)
    in.curves.push_back({s.concentrations[c], s.decays[c], s.irf});
  return in;
}

const RawComparedModel* Row(const RawDecayComparison& r, int model) {
  for (const RawComparedModel& m : r.models)
    if (m.model == model) return &m;
  return nullptr;
}

// Where a deviance is a fit's own optimum, to be the same on both sides:
// both converged, and the data determine every constant (along one they
// do not, the deviance is flat and the two stop at different points of
// it). The Poisson models' truncated series (10, 11) make their deviance
// step with K, so that each side may stop at a different step.
bool Comparable(const RawComparedModel& m, const raw_comparison_reference::Model& ref) {
  return ref.converged && m.fit.outcome == ReconvolutionOutcome::Converged && !m.undetermined &&
         m.model != 10 && m.model != 11;
}

// Models whose weight is not negligible (ΔAICc below this) take part in
// the normalisation of every weight: weights are compared where all of
// them are Comparable.
constexpr double kNegligibleDelta = 20;

class StatisticalRawComparisonAgreement : public ::testing::TestWithParam<std::size_t> {};

// Per series: where SciPy puts the truth first or within 2, so does the
// raw comparison (hence in at least as many series), and the deviances,
// weights and nested tests agree where both sides reach the same optimum.
TEST_P(StatisticalRawComparisonAgreement, RanksTheTruthWhereAnIndependentSciPyComparisonDoes) {
  const raw_comparison_reference::Series& s = kSeries[GetParam()];
  const RawDecayComparison r = CompareRawDecays(InputOf(s));
  ASSERT_EQ(r.models.size(), s.models.size());
  bool scipyTruth = false, weightsComparable = true;
  int compared = 0;
  double worst = 0, worstElsewhere = 0;
  for (const raw_comparison_reference::Model& ref : s.models) {
    const RawComparedModel* m = Row(r, ref.model);
    ASSERT_NE(m, nullptr) << "model " << ref.model;
    ASSERT_TRUE(m->fitted && m->weight.has_value()) << "model " << ref.model;
    if (ref.model == s.model) scipyTruth = ref.deltaAicc <= 2;
    const double rel = (m->fit.deviance - ref.deviance) / ref.deviance;
    if (!Comparable(*m, ref)) {
      if (ref.converged) worstElsewhere = std::max(worstElsewhere, std::fabs(rel));
      weightsComparable =
          weightsComparable && ref.deltaAicc > kNegligibleDelta && *m->deltaAicc > kNegligibleDelta;
      continue;
    }
    ++compared;
    worst = std::max(worst, std::fabs(rel));
    EXPECT_LE(std::fabs(rel), kDevianceTol) << "model " << ref.model;
  }
  for (const raw_comparison_reference::Model& ref : s.models) {
    const RawComparedModel* m = Row(r, ref.model);
    if (weightsComparable && Comparable(*m, ref)) {
      EXPECT_NEAR(*m->weight, ref.weight, kWeightTol) << "model " << ref.model;
    }
  }
  const auto refOf = [&](int model) {
    return *std::find_if(s.models.begin(), s.models.end(),
                         [&](const raw_comparison_reference::Model& m) { return m.model == model; });
  };
  for (const raw_comparison_reference::Nested& ref : s.nested) {
    const auto t = std::find_if(r.nested.begin(), r.nested.end(), [&](const LikelihoodRatioTest& n) {
      return n.smaller == ref.smaller && n.larger == ref.larger;
    });
    ASSERT_NE(t, r.nested.end()) << ref.smaller << " in " << ref.larger;
    EXPECT_EQ(t->df, static_cast<std::size_t>(ref.df));
    const RawComparedModel* small = Row(r, ref.smaller);
    const RawComparedModel* large = Row(r, ref.larger);
    if (!Comparable(*small, refOf(ref.smaller)) || !Comparable(*large, refOf(ref.larger))) continue;
    EXPECT_NEAR(*t->statistic, ref.statistic, kDevianceTol * (small->fit.deviance + large->fit.deviance))
        << ref.smaller << " in " << ref.larger;
    EXPECT_NEAR(*t->p, ref.p, kPTol) << ref.smaller << " in " << ref.larger;
  }
  // First in the ranking (the undetermined after the determined) or
  // within ΔAICc 2 of the lowest; SciPy ranks by AICc alone.
  const RawComparedModel* truth = Row(r, s.model);
  const bool ourTruth = r.models.front().model == s.model || *truth->deltaAicc <= 2;
  std::printf(
      "%s, made from %d: first %d, the truth first or within 2 %s (at SciPy %s); %d deviances compared, "
      "largest difference %.2g (%.2g where not compared)%s\n",
      s.name, s.model, r.models.front().model, ourTruth ? "yes" : "no", scipyTruth ? "yes" : "no", compared,
      worst, worstElsewhere, weightsComparable ? ", weights compared" : "");
  if (scipyTruth) {
    EXPECT_TRUE(ourTruth);
  }
}

INSTANTIATE_TEST_SUITE_P(Series, StatisticalRawComparisonAgreement,
                         ::testing::Range<std::size_t>(0, kSeries.size()),
                         [](const ::testing::TestParamInfo<std::size_t>& p) {
                           std::string name = kSeries[p.param].name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace morlan
