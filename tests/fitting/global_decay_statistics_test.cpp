// The global decay fit on many simulated series whose truth is known: its
// constants must lie within their reported errors as often as those errors
// say.
#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/model_catalogue.h"
#include "decay_series.h"
#include "fitting/global_decay_fit.h"

namespace morlan {
namespace {

constexpr int kDraws = 200;  // per model

struct ConstantDraws {
  std::vector<double> z;  // (fitted - true) / standard error
  int covered = 0;        // 95 % intervals holding the truth
};

double Spread(const std::vector<double>& v) {
  double mean = 0, s = 0;
  for (const double x : v) mean += x / static_cast<double>(v.size());
  for (const double x : v) s += (x - mean) * (x - mean);
  return std::sqrt(s / static_cast<double>(v.size() - 1));
}

// Five concentrations, 3·10^5 counts per curve, each curve its own
// response. Model 12's truth is in the labelling its fit reports (site 1
// the more strongly quenched). Model 3's K shows only through the quencher the probe binds,
// so its probe is as concentrated as its quencher.
const std::vector<test::SeriesCase> kSeries = {
    {"1", 1, {0, 5e9, 0, 0}, {0, 0.02, 0.05, 0.1, 0.2}},
    {"2", 2, {0, 20, 5e8, 3e9}, {0, 0.02, 0.05, 0.1, 0.2}},
    {"3", 3, {0, 100, 3e9, 0}, {0, 0.005, 0.01, 0.02, 0.05}, 0.01},
    {"4", 4, {0, 20, 5e8, 0}, {0, 0.02, 0.05, 0.1, 0.2}},
    {"6", 6, {0, 5, 1e9, 3e9}, {0, 0.02, 0.05, 0.1, 0.2}},
    {"8", 8, {0, 5, 1e9, 0}, {0, 0.02, 0.05, 0.1, 0.2}},
    {"12", 12, {0, 1, 1e10, 1e9}, {0, 0.02, 0.05, 0.1, 0.2}},
    {"13", 13, {0, 1, 1e10, 0}, {0, 0.02, 0.05, 0.1, 0.2}},
};

class StatisticalGlobalDecayFit : public ::testing::TestWithParam<test::SeriesCase> {};

// Every constant within 3 standard errors of the truth in at least 95 %
// of draws, (fitted - true)/error spread between 0.8 and 1.25, and 95 %
// intervals that hold the truth as often as kDraws binomial draws at 95 %
// allow (99.9 % of them fall in the band): at 200 draws one constant's
// coverage has a spread of 1.5 %, so a band of 93-97 % would fail by chance
// alone. Each model prints its figures.
TEST_P(StatisticalGlobalDecayFit, ConstantsLieWithinTheirErrorsAsOftenAsTheErrorsSay) {
  const test::SeriesCase& c = GetParam();
  const boost::math::binomial_distribution<double> binomial(kDraws, 0.95);
  const double lowest = boost::math::quantile(binomial, 0.0005) / kDraws;
  const double highest = boost::math::quantile(boost::math::complement(binomial, 0.0005)) / kDraws;
  std::vector<ConstantDraws> draws(4);
  int failed = 0;
  for (int d = 0; d < kDraws; ++d) {
    GlobalDecayResult r = FitGlobalDecays(
        test::SimulateSeries(c, 1'000'000 * static_cast<std::uint64_t>(c.model) + 10 * d, 400));
    if (r.outcome != ReconvolutionOutcome::Converged) {
      ++failed;
      continue;
    }
    for (int k = 1; k <= r.constantCount; ++k) {
      const auto u = static_cast<std::size_t>(k);
      if (!r.stderrs[u]) continue;
      draws[u].z.push_back((r.constants[u] - c.truth[u]) / *r.stderrs[u]);
      draws[u].covered += *r.ci95Low[u] <= c.truth[u] && c.truth[u] <= *r.ci95High[u] ? 1 : 0;
    }
  }
  EXPECT_EQ(failed, 0);
  for (int k = 1; k <= ConstantCount(c.model, AnalysisMethod::Decay); ++k) {
    const ConstantDraws& cd = draws[static_cast<std::size_t>(k)];
    ASSERT_EQ(cd.z.size(), static_cast<std::size_t>(kDraws - failed)) << "constant " << k;
    int within = 0;
    for (const double z : cd.z) within += std::fabs(z) <= 3 ? 1 : 0;
    const double n = static_cast<double>(cd.z.size()), spread = Spread(cd.z), coverage = cd.covered / n;
    std::printf("model %s constant %d: within 3 SE %.3f, spread %.3f, coverage %.3f (held to %.3f-%.3f)\n",
                c.name, k, within / n, spread, coverage, lowest, highest);
    EXPECT_GE(within / n, 0.95) << "constant " << k;
    EXPECT_GT(spread, 0.8) << "constant " << k;
    EXPECT_LT(spread, 1.25) << "constant " << k;
    EXPECT_GE(coverage, lowest) << "constant " << k;
    EXPECT_LE(coverage, highest) << "constant " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, StatisticalGlobalDecayFit, ::testing::ValuesIn(kSeries),
                         [](const ::testing::TestParamInfo<test::SeriesCase>& p) {
                           return "Model" + std::string(p.param.name);
                         });

}  // namespace
}  // namespace morlan
