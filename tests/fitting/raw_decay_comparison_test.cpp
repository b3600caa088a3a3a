#include "fitting/raw_decay_comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "decay_series.h"

namespace morlan {
namespace {

const RawComparedModel* Find(const RawDecayComparison& c, int model) {
  for (const RawComparedModel& m : c.models)
    if (m.model == model) return &m;
  return nullptr;
}

struct RankCase {
  test::SeriesCase series;
  std::uint64_t seed;
};

class RawDecayComparisonRanks : public ::testing::TestWithParam<RankCase> {};

// The mechanism a series was made from comes first or cannot be told
// from the first; the table is consistent with the fits it ranks.
TEST_P(RawDecayComparisonRanks, TheModelTheSeriesWasMadeFromFirstOrWithinTwo) {
  const RankCase& c = GetParam();
  const RawDecayComparison r = CompareRawDecays(test::SimulateSeries(c.series, c.seed, 400));
  ASSERT_EQ(r.models.size(), 11u);
  EXPECT_FALSE(r.stopped);
  const RawComparedModel* truth = Find(r, c.series.model);
  ASSERT_NE(truth, nullptr);
  ASSERT_TRUE(truth->fitted);
  ASSERT_TRUE(truth->deltaAicc.has_value());
  EXPECT_FALSE(truth->undetermined);
  EXPECT_TRUE(r.models.front().model == c.series.model || *truth->deltaAicc <= 2)
      << "first " << r.models.front().model << ", the truth at ΔAICc " << *truth->deltaAicc;

  double weights = 0, lowest = r.models.front().fit.aicc;
  for (const RawComparedModel& m : r.models) {
    if (!m.fitted) continue;
    weights += *m.weight;
    lowest = std::min(lowest, m.fit.aicc);
  }
  EXPECT_NEAR(weights, 1, 1e-12);
  for (std::size_t i = 0; i < r.models.size(); ++i) {
    const RawComparedModel& m = r.models[i];
    if (!m.fitted) continue;
    EXPECT_DOUBLE_EQ(*m.deltaAicc, m.fit.aicc - lowest);
    EXPECT_EQ(m.undetermined, RawFitUndetermined(m.fit));
    if (i == 0) continue;
    // Undetermined models after the determined, each kind by ΔAICc.
    const RawComparedModel& before = r.models[i - 1];
    EXPECT_FALSE(before.undetermined && !m.undetermined) << "model " << m.model;
    if (before.undetermined == m.undetermined) {
      EXPECT_LE(*before.deltaAicc, *m.deltaAicc);
    }
  }

  // Every nested pair of decay laws, each a deviance difference of its rows.
  ASSERT_EQ(r.nested.size(), 5u);
  for (const LikelihoodRatioTest& t : r.nested) {
    const RawComparedModel* s = Find(r, t.smaller);
    const RawComparedModel* l = Find(r, t.larger);
    ASSERT_TRUE(s && l && t.statistic && t.p);
    EXPECT_EQ(t.df, l->fit.p - s->fit.p);
    EXPECT_DOUBLE_EQ(*t.statistic, std::max(0.0, s->fit.deviance - l->fit.deviance));
    EXPECT_GE(*t.p, 0);
    EXPECT_LE(*t.p, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    MadeFrom, RawDecayComparisonRanks,
    ::testing::Values(RankCase{{"Dynamic", 1, {0, 5e9, 0, 0}, {0, 0.02, 0.05, 0.1}}, 21},
                      RankCase{{"TwoSite", 12, {0, 1, 2e10, 5e8}, {0, 0.05, 0.1, 0.2}}, 31}),
    [](const ::testing::TestParamInfo<RankCase>& p) { return std::string(p.param.series.name); });

// The two-site series rejects its second site's being unquenched.
TEST(RawDecayComparisonTests, ASecondQuenchedSiteRejectsTheModelWithoutIt) {
  const RawDecayComparison r = CompareRawDecays(
      test::SimulateSeries({"TwoSite", 12, {0, 1, 2e10, 5e8}, {0, 0.05, 0.1, 0.2}}, 31, 500), {12, 13});
  ASSERT_EQ(r.models.size(), 2u);
  EXPECT_EQ(r.models.front().model, 12);
  ASSERT_EQ(r.nested.size(), 1u);
  EXPECT_EQ(r.nested[0].smaller, 13);
  EXPECT_EQ(r.nested[0].df, 1u);
  EXPECT_LT(*r.nested[0].p, 1e-3);
}

// χ² tails at known quantiles, and what cannot be tested.
TEST(RawDecayComparisonTests, TheLikelihoodRatioTestUsesTheChiSquaredTail) {
  struct Case {
    double Ds, Dl;
    std::size_t Ps, Pl;
    double p;
  };
  for (const Case& c :
       {Case{103.841458820694124, 100, 5, 6, 0.05}, Case{105.991464547107979, 100, 5, 7, 0.05},
        Case{106.634896601021214, 100, 5, 6, 0.01}, Case{99, 100, 5, 6, 1.0}}) {
    const LikelihoodRatioTest t = DevianceRatioTest(4, 2, c.Ds, c.Ps, c.Dl, c.Pl);
    ASSERT_TRUE(t.p.has_value());
    EXPECT_NEAR(*t.p, c.p, 1e-12) << c.Ds;
    EXPECT_EQ(t.df, c.Pl - c.Ps);
  }
  EXPECT_FALSE(DevianceRatioTest(4, 2, 110, 6, 100, 6).p.has_value());
}

TEST(RawDecayComparisonTests, CandidatesAreTheModelsWithADecayLaw) {
  struct Case {
    std::vector<int> asked;
    int exponentials;
    std::vector<int> models;
  };
  for (const Case& c :
       {Case{{}, 1, {1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13}}, Case{{}, 3, {1, 2, 3, 4, 6, 7, 8, 10, 11}},
        Case{{5, 9, 12, 1}, 2, {1, 12}}, Case{{13}, 3, {}}})
    EXPECT_EQ(RawCandidates(c.asked, c.exponentials), c.models);
}

// The comparison shares the per-curve start fits between its models: each
// row is still, bit for bit, the model's own global fit with every
// constant free.
TEST(RawDecayComparisonTests, EachRowIsTheModelsOwnGlobalFit) {
  GlobalDecayInput in = test::SimulateSeries({"TwoSite", 12, {0, 1, 2e10, 5e8}, {0, 0.05, 0.1}}, 41, 300);
  in.constants = {0, 3, 1e9, 1e9};
  in.held = {false, true, false, false};
  const RawDecayComparison r = CompareRawDecays(in, {1, 12});
  ASSERT_EQ(r.models.size(), 2u);
  for (const RawComparedModel& m : r.models) {
    GlobalDecayInput own = in;
    own.model = m.model;
    own.constants = {};
    own.held = {};
    const GlobalDecayResult fit = FitGlobalDecays(own);
    EXPECT_EQ(m.fit.deviance, fit.deviance) << m.model;
    EXPECT_EQ(m.fit.iterations, fit.iterations) << m.model;
    EXPECT_EQ(m.fit.constants, fit.constants) << m.model;
    EXPECT_EQ(m.fit.lifetimesNs, fit.lifetimesNs) << m.model;
  }
}

// Stopped before the second model, only the first is compared.
TEST(RawDecayComparisonTests, StopsBeforeTheNextModel) {
  const GlobalDecayInput in = test::SimulateSeries({"Dynamic", 1, {0, 5e9, 0, 0}, {0, 0.05}}, 5, 400);
  const RawDecayComparison r = CompareRawDecays(in, {1, 7}, [](int done, int) { return done < 1; });
  EXPECT_TRUE(r.stopped);
  ASSERT_EQ(r.models.size(), 1u);
  EXPECT_EQ(r.models[0].model, 1);
  EXPECT_EQ(*r.models[0].weight, 1);
  EXPECT_TRUE(r.nested.empty());
}

}  // namespace
}  // namespace morlan
