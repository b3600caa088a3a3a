#include "fitting/model_comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/worksheet.h"
#include "fitting/decay_models.h"
#include "fitting/stern_volmer_models.h"

namespace morlan {
namespace {

constexpr double kTau0 = 5e-9, kCp = 50e-6;

// The larger model's slots: the smaller's, with the held constant put in.
ParamVector Larger(const NestedPair& pair, const ParamVector& smaller) {
  ParamVector p{};
  int from = 1;
  for (int k = 1; k <= ConstantCount(pair.larger, AnalysisMethod::SternVolmer); ++k)
    p[k] = k == pair.heldSlot ? pair.heldValue : smaller[from++];
  return p;
}

TEST(NestedPairs, TheLargerModelWithItsConstantHeldIsTheSmallerOne) {
  DataColumn reference;
  reference.Component = 2;
  reference.A = {0, 0.6, 0.4, 0};
  reference.Rate = {0, 1 / 5e-9, 1 / 2e-9, 0};
  const ParamVector smaller{0, 0.7, 3e7, 0};  // a positive value for every slot a smaller model has
  const ParamVector ratesOnly{0, 4e9, 0, 0};  // model 1's kq2 on its own
  for (const NestedPair& pair : NestedPairs()) {
    const ParamVector s =
        pair.smaller == 1 ? ratesOnly : (pair.smaller == 13 ? ParamVector{0, 0.7, 3e9, 0} : smaller);
    const ParamVector l = Larger(pair, s);
    for (const double x : {0.0, 0.004, 0.02, 0.05}) {
      const double a = SternVolmerRelation(pair.smaller, s, kTau0, kCp, x);
      const double b = SternVolmerRelation(pair.larger, l, kTau0, kCp, x);
      EXPECT_NEAR(b, a, 1e-12 * a) << pair.smaller << " in " << pair.larger << " at " << x;
      if (!pair.decay) continue;
      for (const double t : {0.0, 1e-9, 7e-9}) {
        const double da = DecayIntensity(pair.smaller, s, kCp, reference, t, x);
        const double db = DecayIntensity(pair.larger, l, kCp, reference, t, x);
        EXPECT_NEAR(db, da, 1e-12 * da)
            << pair.smaller << " in " << pair.larger << " decay at " << t << ", " << x;
      }
    }
  }
}

TEST(ExtraSumOfSquares, GivesTheFStatisticAndItsUpperTail) {
  const NestedTest t = ExtraSumOfSquaresTest(4, 2, 10, 2, 8, 3, 13);
  ASSERT_TRUE(t.F && t.p);
  EXPECT_DOUBLE_EQ(*t.F, 2.5);                    // (2 / 1) / (8 / 10)
  EXPECT_NEAR(*t.p, 0.14492760540408045, 1e-12);  // SciPy f.sf(2.5, 1, 10)
  // A smaller model that fits better gains nothing: F 0, p 1.
  const NestedTest better = ExtraSumOfSquaresTest(4, 2, 7, 2, 8, 4, 11);
  EXPECT_EQ(*better.F, 0);
  EXPECT_EQ(*better.p, 1);
  // No degrees of freedom left, or an exact larger fit: no test.
  EXPECT_FALSE(ExtraSumOfSquaresTest(4, 2, 1, 2, 0.5, 3, 3).F);
  EXPECT_FALSE(ExtraSumOfSquaresTest(4, 2, 1, 2, 0, 3, 10).F);
}

ComparedModel Compared(int model, double aicc, double value, double stderr, std::size_t p, double sse) {
  ComparedModel m;
  m.model = model;
  m.fitted = true;
  m.statistics.aicc = aicc;
  m.statistics.p = p;
  m.statistics.n = 10;
  m.statistics.sse = sse;
  for (std::size_t k = 0; k < p; ++k) m.statistics.parameters.push_back({"K", value, stderr, {}, {}, {}});
  return m;
}

TEST(RankModels, SortsByAiccWeighsAndMarksWhatTheDataCannotTellApart) {
  ModelComparison c;
  c.analysis = AnalysisMethod::SternVolmer;
  c.models = {Compared(2, -40, 5, 1, 3, 0.9), Compared(5, -41, 5, 1, 1, 1.2), Compared(4, -45, 5, 10, 2, 1.0),
              Compared(3, -44, 5, 1, 2, 1.0)};
  c.models.push_back(ComparedModel{});
  c.models.back().model = 9;  // could not be evaluated
  RankModels(c);
  // Model 4 has the lowest AICc, but a standard error above its value:
  // it goes after every determined model.
  std::vector<int> order;
  for (const ComparedModel& m : c.models) order.push_back(m.model);
  EXPECT_EQ(order, (std::vector<int>{3, 5, 2, 4, 9}));
  EXPECT_TRUE(c.models[3].undetermined);
  EXPECT_DOUBLE_EQ(*c.models[0].deltaAicc, 1);
  EXPECT_DOUBLE_EQ(*c.models[3].deltaAicc, 0);
  double sum = 0;
  for (const ComparedModel& m : c.models) sum += m.weight.value_or(0);
  EXPECT_NEAR(sum, 1, 1e-15);
  EXPECT_NEAR(*c.models[0].weight / *c.models[3].weight, std::exp(-0.5), 1e-15);
  // Within 2 of the lowest: models 4 and 3; 5 (Δ 4) and 2 (Δ 5) are told apart.
  EXPECT_TRUE(c.models[0].indistinct);
  EXPECT_TRUE(c.models[3].indistinct);
  EXPECT_FALSE(c.models[1].indistinct);
  EXPECT_FALSE(c.models[4].weight);
  // The pairs whose models were both fitted: 4 in 2, 5 in 3.
  ASSERT_EQ(c.nested.size(), 2u);
  EXPECT_EQ(c.nested[0].smaller, 4);
  EXPECT_EQ(c.nested[0].larger, 2);
  EXPECT_NEAR(*c.nested[0].F, (0.1 / 1) / (0.9 / 7), 1e-12);
  EXPECT_EQ(c.nested[1].smaller, 5);
}

}  // namespace
}  // namespace morlan
