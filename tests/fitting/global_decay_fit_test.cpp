#include "fitting/global_decay_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "decay_series.h"
#include "fitting/decay_models.h"
#include "fitting/raw_decay_comparison.h"

namespace morlan {
namespace {

using test::Reference;
using test::SeriesCase;
using test::SimulateSeries;

TEST(DecayTerms, SumToTheIntensityTheDecayAnalysisEvaluates) {
  const DataColumn one = Reference({1.0}, {5.0});
  const DataColumn two = Reference({0.7, 0.3}, {6.0, 1.5});
  const ParamVector p{0, 40, 3e8, 4e9};
  for (const int model : {1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13}) {
    for (const DataColumn* ref : {&one, &two}) {
      for (const double Q : {0.0, 0.003, 0.05, 0.4}) {
        const std::vector<DecayTerm> terms = DecayTerms(model, p, 5e-5, *ref, Q);
        ASSERT_FALSE(terms.empty()) << "model " << model;
        for (const double t : {0.0, 1e-9, 7.5e-9, 3e-8}) {
          double sum = 0;
          for (const DecayTerm& term : terms) sum += term.weight * std::exp(-term.rate * t);
          const double I = DecayIntensity(model, p, 5e-5, *ref, t, Q);
          EXPECT_NEAR(sum, I, 1e-13 * I) << "model " << model << " Q " << Q << " t " << t;
        }
      }
    }
  }
  EXPECT_TRUE(DecayTerms(5, p, 5e-5, one, 0.1).empty());
  EXPECT_TRUE(DecayTerms(12, p, 5e-5, Reference({0.5, 0.3, 0.2}, {5, 2, 1}), 0.1).empty());
}

// Without background, the noise of the IRF's baseline makes the law a
// little negative before the rise; a channel without counts there adds
// nothing to the deviance, as in the single-curve fit, and is no reason
// to fail.
TEST(GlobalDecayFitWithoutBackground, FindsTheConstantsOfASeriesWithNoBackground) {
  const SeriesCase c{"Dynamic", 1, {0, 5e9, 0, 0}, {0, 0.02, 0.05, 0.1, 0.2}};
  const GlobalDecayResult r = FitGlobalDecays(SimulateSeries(c, 5, 800, 3e5, 0));
  ASSERT_EQ(r.outcome, ReconvolutionOutcome::Converged) << r.error;
  ASSERT_EQ(r.constantCount, 1);
  ASSERT_TRUE(r.stderrs[1].has_value());
  EXPECT_NEAR(r.constants[1], 5e9, 4 * *r.stderrs[1]);
  EXPECT_TRUE(std::isfinite(r.deviance));
}

class GlobalDecayFit : public testing::TestWithParam<SeriesCase> {};

// The constants come back within their errors, the errors are in
// proportion to the data, and the deviance says the law fits.
TEST_P(GlobalDecayFit, FindsTheConstantsASeriesWasMadeWith) {
  const SeriesCase& c = GetParam();
  const GlobalDecayResult r = FitGlobalDecays(SimulateSeries(c, 7));
  ASSERT_EQ(r.outcome, ReconvolutionOutcome::Converged) << r.error;
  ASSERT_GT(r.constantCount, 0);
  for (int k = 1; k <= r.constantCount; ++k) {
    const auto u = static_cast<std::size_t>(k);
    ASSERT_TRUE(r.stderrs[u].has_value()) << "constant " << k;
    EXPECT_LT(*r.stderrs[u], 0.2 * c.truth[u]) << "constant " << k;
    EXPECT_NEAR(r.constants[u], c.truth[u], 4 * *r.stderrs[u]) << "constant " << k;
    EXPECT_LT(*r.ci95Low[u], r.constants[u]);
    EXPECT_GT(*r.ci95Low[u], 0);
    EXPECT_GT(*r.ci95High[u], r.constants[u]);
  }
  ASSERT_EQ(r.lifetimesNs.size(), 1u);
  EXPECT_NEAR(r.lifetimesNs[0], 5.0, 4 * *r.stderrLifetimesNs[0]);
  EXPECT_GT(r.devianceDof, 0.85);
  EXPECT_LT(r.devianceDof, 1.15);
  EXPECT_EQ(r.curves.size(), c.concentrations.size());
  EXPECT_EQ(r.n, r.curves.size() * r.curves[0].n);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfQuenching, GlobalDecayFit,
    testing::Values(SeriesCase{"Dynamic", 1, {0, 5e9, 0, 0}, {0, 0.02, 0.05, 0.1}},
                    SeriesCase{"StaticAndDynamic", 2, {0, 20, 5e8, 3e9}, {0, 0.02, 0.05, 0.1, 0.2}},
                    SeriesCase{"TwoSite", 12, {0, 1, 1e10, 1e9}, {0, 0.02, 0.05, 0.1, 0.2}}),
    [](const testing::TestParamInfo<SeriesCase>& p) { return std::string(p.param.name); });

// Model 12's two sites are one law under two labellings (F -> 1/F with
// kq21 <-> kq22): the fit reports one of them, whatever its start, and the
// comparison the same. With one component site 1 is the more strongly
// quenched; with two, site 1 is the longer-lived component.
TEST(GlobalDecayFitTwoSites, ReportOneLabellingWhateverTheStart) {
  const SeriesCase one{"TwoSite", 12, {0, 1, 1e10, 1e9}, {0, 0.02, 0.05, 0.1, 0.2}};
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    GlobalDecayInput in = SimulateSeries(one, 100 * seed, 400);
    in.constants = {0, 1, 1e9, 1e10};  // the other labelling of the truth
    const GlobalDecayResult r = FitGlobalDecays(in);
    ASSERT_EQ(r.outcome, ReconvolutionOutcome::Converged) << r.error;
    EXPECT_GT(r.constants[2], r.constants[3]) << "seed " << seed;
    for (const std::size_t k : {1, 2, 3})
      EXPECT_NEAR(r.constants[k], one.truth[k], 4 * r.stderrs[k].value_or(0)) << "seed " << seed << " " << k;
    const RawDecayComparison c = CompareRawDecays(in, {12});
    ASSERT_EQ(c.models.size(), 1u);
    for (const std::size_t k : {1, 2, 3})
      EXPECT_NEAR(c.models[0].fit.constants[k], r.constants[k], 1e-5 * r.constants[k]) << "seed " << seed;
  }

  SeriesCase two{"TwoComponents", 12, {0, 0.5, 5e9, 2e9}, {0, 0.02, 0.05, 0.1, 0.2}};
  two.amplitudes = {0.5, 0.5};
  two.lifetimesNs = {6.0, 1.5};
  for (const ParamVector& start : {ParamVector{0, 0.5, 5e9, 2e9}, ParamVector{0, 2, 2e9, 5e9}}) {
    GlobalDecayInput in = SimulateSeries(two, 7, 400);
    in.constants = start;
    const GlobalDecayResult r = FitGlobalDecays(in);
    ASSERT_EQ(r.outcome, ReconvolutionOutcome::Converged) << r.error;
    // Two lifetimes, three constants and each curve's own three: the
    // amplitudes are the sites' weights.
    EXPECT_EQ(r.p, 2 + 3 + 3 * in.curves.size());
    ASSERT_EQ(r.lifetimesNs.size(), 2u);
    EXPECT_GT(r.lifetimesNs[0], r.lifetimesNs[1]);
    EXPECT_NEAR(r.lifetimesNs[0], 6.0, 4 * r.stderrLifetimesNs[0].value_or(0));
    for (const std::size_t k : {1, 2, 3})
      EXPECT_NEAR(r.constants[k], two.truth[k], 4 * r.stderrs[k].value_or(0)) << k;
    EXPECT_NEAR(r.fractions[0], 1 / (r.constants[1] + 1), 1e-15);
  }
}

// A model that does not describe the decays starts again from the best
// grid points of its other K values: model 6 holds model 1 as its K -> 0
// limit, so on a dynamic series it must end no worse than model 1, where
// the best grid point alone led it to a deviance twenty times higher.
TEST(GlobalDecayFitStarts, APoorFitLooksForTheOptimumOfAnotherK) {
  GlobalDecayInput in = SimulateSeries({"Dynamic", 1, {0, 5e9, 0, 0}, {0, 0.02, 0.05, 0.1, 0.2}}, 1000, 400);
  const GlobalDecayResult dynamic = FitGlobalDecays(in);
  in.model = 6;
  const GlobalDecayResult sphere = FitGlobalDecays(in);
  ASSERT_EQ(sphere.outcome, ReconvolutionOutcome::Converged) << sphere.error;
  EXPECT_LT(sphere.deviance, dynamic.deviance * (1 + 1e-4));

  // STOP reaches the restarts too: stopped in the first iteration of the
  // first restart (where the iterations count from 1 again), the fit says
  // it was stopped, and goes no further.
  int calls = 0, restart = 0, last = 0;
  in.progress = [&](int iteration, double) {
    ++calls;
    if (restart == 0 && iteration <= last) restart = calls;
    last = iteration;
    return true;
  };
  FitGlobalDecays(in);
  ASSERT_GT(restart, 0);
  calls = 0;
  in.progress = [&calls, restart](int, double) { return ++calls < restart; };
  EXPECT_EQ(FitGlobalDecays(in).outcome, ReconvolutionOutcome::Stopped);
  EXPECT_EQ(calls, restart);
}

// A held constant keeps its value and has no error; the others are
// fitted around it.
TEST(GlobalDecayFitHolds, AHeldConstantKeepsItsValue) {
  const SeriesCase c{"StaticAndDynamic", 2, {0, 20, 5e8, 3e9}, {0, 0.02, 0.05, 0.1, 0.2}};
  GlobalDecayInput in = SimulateSeries(c, 11);
  in.constants[3] = 3e9;
  in.held[3] = true;
  const GlobalDecayResult r = FitGlobalDecays(in);
  ASSERT_EQ(r.outcome, ReconvolutionOutcome::Converged) << r.error;
  EXPECT_EQ(r.constants[3], 3e9);
  EXPECT_FALSE(r.stderrs[3].has_value());
  ASSERT_TRUE(r.stderrs[1].has_value());
  EXPECT_NEAR(r.constants[1], 20, 4 * *r.stderrs[1]);
  in.constants[3] = 6e9;
  in.iterationLimit = 30;  // far from the truth it only has to end above
  const GlobalDecayResult wrong = FitGlobalDecays(in);
  EXPECT_EQ(wrong.constants[3], 6e9);
  EXPECT_GT(wrong.deviance, r.deviance + 100);
}

// A series the model cannot describe says so.
TEST(GlobalDecayFitWarnings, AModelThatDoesNotFitTheDecaysSaysSo) {
  GlobalDecayInput in = SimulateSeries({"TwoSite", 12, {0, 1, 2e10, 5e8}, {0, 0.05, 0.1, 0.2}}, 3);
  in.model = 1;
  const GlobalDecayResult r = FitGlobalDecays(in);
  EXPECT_GT(r.devianceDof, 1.3);
  bool said = false;
  for (const std::string& w : r.warnings)
    said = said || w.find("does not describe the decays") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST(GlobalDecayFitWarnings, RefusesWhatCannotBeFitted) {
  GlobalDecayInput in = SimulateSeries({"Dynamic", 1, {0, 5e9, 0, 0}, {0.01, 0.02}}, 1);
  EXPECT_NE(FitGlobalDecays(in).error.find("concentration 0"), std::string::npos);
  in.curves[0].concentration = 0;
  in.model = 5;
  EXPECT_EQ(FitGlobalDecays(in).outcome, ReconvolutionOutcome::Refused);
  in.model = 1;
  in.curves.pop_back();
  EXPECT_EQ(FitGlobalDecays(in).outcome, ReconvolutionOutcome::Refused);
}

}  // namespace
}  // namespace morlan
