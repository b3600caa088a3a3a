#include "fitting/fit_uncertainty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fitting/gauss_newton.h"
#include "nist_problems.h"

namespace morlan {
namespace {

// The statistics at the certified estimates: the central-difference
// Jacobian is good to about 1e-10 relative, and the certified values
// carry 11 digits, so the certified standard deviations must come out to
// well within 1e-7; the sum of squares to 1e-9 (the estimates' last digit
// moves it by less).
constexpr double kCertifiedSdRelTol = 1e-7;
constexpr double kCertifiedRssRelTol = 1e-9;
// Through the shared solver: its forward-difference Jacobian (step p/128
// from the fifth iteration on) makes its fixed point J~ᵀr = 0 differ from
// the minimum by an amount that grows with the residuals, about 1e-5 of
// Misra1a's b2 and 1e-3 of BoxBOD's estimates. Measured in certified
// standard deviations it stays below 0.005 on these problems; 0.01 of a
// standard deviation is far below what the data can tell apart. Such a
// distance δ raises S only by δᵀJᵀJδ = s²·δᵀC⁻¹δ, about 1e-4·P·s², at
// most 1e-4 of S here (measured: 6e-6), and moves the standard errors by
// the relative change of the Jacobian, up to 5e-3 (measured: 1.5e-3).
constexpr double kSolverEstimateSds = 0.01;
constexpr double kSolverSdRelTol = 5e-3;
constexpr double kSolverRssRelTol = 1e-4;

LeastSquaresProblem StatisticsProblem(const nist::Problem& p, const std::vector<double>& b);

// Residual i at the constants theta.
using PointResidual = std::function<double(const std::vector<double>& theta, std::size_t i)>;
// `points` residuals `residual` at the constants `values`.
LeastSquaresProblem PointProblem(std::vector<std::string> names, const std::vector<double>& values,
                                 std::size_t points, PointResidual residual);

// The standard error of constant k without positivity.
std::optional<double> StatisticsProblemSe(const nist::Problem& p, std::size_t k);

LeastSquaresProblem PointProblem(std::vector<std::string> names, const std::vector<double>& values,
                                 std::size_t points, PointResidual residual) {
  LeastSquaresProblem lsq;
  lsq.names = std::move(names);
  lsq.fit.points = points;
  for (const double v : values) lsq.fit.params.push_back({v});
  lsq.fit.residuals = [residual = std::move(residual)](std::span<const double> slots, std::size_t begin,
                                                       std::size_t end, double* out) {
    const std::vector<double> theta(slots.begin(), slots.end());
    for (std::size_t i = begin; i < end; ++i) out[i - begin] = residual(theta, i);
  };
  return lsq;
}

LeastSquaresProblem StatisticsProblem(const nist::Problem& p, const std::vector<double>& b) {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < b.size(); ++k) {
    // Appended: GCC 12 at -O2 falsely warns (-Wrestrict) on "b" + std::string&&.
    names.push_back("b");
    names.back() += std::to_string(k + 1);
  }
  return PointProblem(names, b, p.x.size(), [p](const std::vector<double>& theta, std::size_t i) {
    return p.model(theta, p.x[i]) - p.y[i];
  });
}

std::optional<double> StatisticsProblemSe(const nist::Problem& p, std::size_t k) {
  return ComputeFitStatistics(StatisticsProblem(p, p.certified), {}).parameters[k].standardError;
}

// Fits with the shared Gauss-Newton iteration from `start`. Problems of
// more than three constants are fitted by variable projection: the first
// constant enters linearly, so for given b2.. it is the least-squares
// amplitude sum(g y) / sum(g²), and the solver sees only the others.
std::vector<double> FitWithSharedSolver(const nist::Problem& p, const std::vector<double>& start) {
  const bool projected = start.size() > kMaxParams;
  const std::size_t offset = projected ? 1 : 0;
  const auto constants = [&](std::span<const double> slots) {
    std::vector<double> b(start.size(), 1.0);
    for (std::size_t k = offset; k < b.size(); ++k) b[k] = slots[k - offset];
    if (projected) {
      double gy = 0, gg = 0;
      for (std::size_t i = 0; i < p.x.size(); ++i) {
        const double g = p.model(b, p.x[i]);
        gy += g * p.y[i];
        gg += g * g;
      }
      b[0] = gy / gg;
    }
    return b;
  };
  FitProblem problem;
  problem.points = p.x.size();
  // As the analyzers ask: every constant stays positive, halved instead
  // of stepped to 0 or below (MGH09 runs away without it).
  for (std::size_t k = offset; k < start.size(); ++k) problem.params.push_back({start[k], false, true});
  problem.residuals = [&](std::span<const double> slots, std::size_t begin, std::size_t end, double* out) {
    const std::vector<double> b = constants(slots);
    for (std::size_t i = begin; i < end; ++i) out[i - begin] = p.model(b, p.x[i]) - p.y[i];
  };
  SolverOptions options;
  options.tolerance = 1e-12;
  options.iterationLimit = 500;
  const SolverSummary summary = RunGaussNewton(problem, options);
  EXPECT_EQ(summary.outcome, SolverOutcome::kConverged) << p.name;
  return constants(summary.values);
}

void ExpectCertified(const nist::Problem& p, const FitStatistics& st, const std::vector<double>& b,
                     double sdTol, double rssTol) {
  ASSERT_EQ(st.parameters.size(), p.certified.size());
  EXPECT_EQ(st.dof, static_cast<long>(p.x.size() - p.certified.size()));
  EXPECT_NEAR(st.sse, p.certifiedRss, rssTol * p.certifiedRss) << p.name;
  for (std::size_t k = 0; k < p.certified.size(); ++k) {
    EXPECT_EQ(st.parameters[k].value, b[k]);
    ASSERT_TRUE(st.parameters[k].standardError) << p.name << " b" << k + 1;
    EXPECT_NEAR(*st.parameters[k].standardError, p.certifiedSd[k], sdTol * p.certifiedSd[k])
        << p.name << " b" << k + 1;
  }
}

const std::vector<nist::Problem> kProblems = {nist::Misra1a(), nist::BoxBOD(), nist::MGH09()};

TEST(FitUncertainty, GivesTheCertifiedStandardDeviationsAtTheCertifiedEstimates) {
  for (const nist::Problem& p : kProblems) {
    const FitStatistics st = ComputeFitStatistics(StatisticsProblem(p, p.certified), {});
    ExpectCertified(p, st, p.certified, kCertifiedSdRelTol, kCertifiedRssRelTol);
  }
}

TEST(FitUncertainty, MatchesTheCertifiedValuesAfterTheSharedSolver) {
  for (const nist::Problem& p : kProblems) {
    for (const auto* start : {&p.start1, &p.start2}) {
      // BoxBOD from (1, 1) and MGH09 from (25, 39, 41.5, 39) defeat an
      // undamped Gauss-Newton iteration; NIST rates both "higher
      // difficulty" for that reason.
      if (start == &p.start1 && p.name != "Misra1a") continue;
      const std::vector<double> b = FitWithSharedSolver(p, *start);
      for (std::size_t k = 0; k < b.size(); ++k)
        EXPECT_NEAR(b[k], p.certified[k], kSolverEstimateSds * p.certifiedSd[k]) << p.name << " b" << k + 1;
      const FitStatistics st = ComputeFitStatistics(StatisticsProblem(p, b), {});
      ExpectCertified(p, st, b, kSolverSdRelTol, kSolverRssRelTol);
    }
  }
}

TEST(FitUncertainty, GivesTheStudentTIntervalAndInformationCriteria) {
  const nist::Problem p = nist::Misra1a();
  const FitStatistics st = ComputeFitStatistics(StatisticsProblem(p, p.certified), {});
  // t(0.975, 12) = 2.178812829667228 (tables of the Student t quantile).
  const double t975 = 2.178812829667228;
  const ParameterStatistics& b1 = st.parameters[0];
  EXPECT_NEAR(*b1.ciHigh - b1.value, t975 * *b1.standardError, 1e-12 * b1.value);
  EXPECT_NEAR(b1.value - *b1.ciLow, t975 * *b1.standardError, 1e-12 * b1.value);
  // The certified residual standard deviation is sqrt(S / dof).
  EXPECT_NEAR(std::sqrt(*st.reducedChi2), 1.0187876330E-01, 1e-9);
  ASSERT_TRUE(st.aic && st.aicc && st.bic);
  EXPECT_NEAR(*st.aicc - *st.aic, 2.0 * 2 * 3 / 11, 1e-12);
  EXPECT_NEAR(*st.bic - *st.aic, 2 * std::log(14.0) - 4, 1e-12);
  EXPECT_NEAR(std::fabs(*st.correlation[0][1]), std::fabs(*st.correlation[1][0]), 1e-15);
  EXPECT_EQ(*st.correlation[0][0], 1);
}

// A constant that must stay positive gets the interval of its logarithm:
// the same as the Student interval of a fit run in ln b, mapped back, and
// above 0 even where value - t·se is not (BoxBOD's b2, se 0.10 of 0.55,
// and MGH09's b2, se beyond its value).
TEST(FitUncertainty, APositiveConstantsIntervalIsThatOfItsLogarithmAndStaysPositive) {
  for (const nist::Problem& p : {nist::BoxBOD(), nist::MGH09()}) {
    SCOPED_TRACE(p.name);
    LeastSquaresProblem positive = StatisticsProblem(p, p.certified);
    for (FitSlot& slot : positive.fit.params) slot.positive = true;
    const FitStatistics st = ComputeFitStatistics(positive, {});
    // The same fit stepped in ln b: an independent Jacobian.
    std::vector<double> lnCertified;
    for (const double v : p.certified) lnCertified.push_back(std::log(v));
    const LeastSquaresProblem logs =
        PointProblem(StatisticsProblem(p, p.certified).names, lnCertified, p.x.size(),
                     [p](const std::vector<double>& phi, std::size_t i) {
                       std::vector<double> b(phi.size());
                       for (std::size_t k = 0; k < phi.size(); ++k) b[k] = std::exp(phi[k]);
                       return p.model(b, p.x[i]) - p.y[i];
                     });
    const FitStatistics inLogs = ComputeFitStatistics(logs, {});
    for (std::size_t k = 0; k < p.certified.size(); ++k) {
      const ParameterStatistics& b = st.parameters[k];
      ASSERT_TRUE(b.ciLow && b.ciHigh && inLogs.parameters[k].ciLow);
      EXPECT_GT(*b.ciLow, 0);
      EXPECT_NEAR(std::log(*b.ciLow), *inLogs.parameters[k].ciLow, 1e-6);
      EXPECT_NEAR(std::log(*b.ciHigh), *inLogs.parameters[k].ciHigh, 1e-6);
      EXPECT_NEAR(*b.standardError, *StatisticsProblemSe(p, k), 1e-12 * b.value) << "the error itself stays";
    }
  }
}

// A two-constant problem whose second constant changes nothing.
LeastSquaresProblem Blind(std::size_t points) {
  return PointProblem({"a", "b"}, {2, 5}, points, [](const std::vector<double>& theta, std::size_t i) {
    return theta[0] * static_cast<double>(i) - (i % 2 ? 1.0 : 0.5);
  });
}

TEST(FitUncertainty, LeavesOutWhatDoesNotExist) {
  // A constant without influence: JᵀJ is singular.
  const FitStatistics singular = ComputeFitStatistics(Blind(6), {});
  EXPECT_FALSE(singular.parameters[0].standardError);
  EXPECT_FALSE(singular.parameters[1].ciLow);
  EXPECT_FALSE(singular.correlation[0][1]);
  ASSERT_FALSE(singular.warnings.empty());
  EXPECT_NE(singular.warnings.front().find("singular"), std::string::npos);
  EXPECT_TRUE(singular.reducedChi2 && singular.aic && singular.aicc && singular.bic);

  // As many points as constants (the first of Misra1a's): no degrees of
  // freedom, no spread.
  LeastSquaresProblem two = StatisticsProblem(nist::Misra1a(), nist::Misra1a().certified);
  two.fit.points = 2;
  const FitStatistics none = ComputeFitStatistics(two, {});
  EXPECT_EQ(none.dof, 0);
  EXPECT_FALSE(none.reducedChi2);
  EXPECT_FALSE(none.aicc);
  EXPECT_TRUE(none.aic);
  EXPECT_FALSE(none.parameters[0].standardError);
  EXPECT_TRUE(none.correlation[0][1]);  // JᵀJ alone decides it

  // N - P - 1 = 0: AICc has no value, the rest has.
  two.fit.points = 3;
  const FitStatistics three = ComputeFitStatistics(two, {});
  EXPECT_FALSE(three.aicc);
  EXPECT_TRUE(three.reducedChi2 && three.aic && three.bic && three.parameters[1].standardError);

  // A residual sum of 0: no information criteria, standard errors 0.
  LeastSquaresProblem exact = two;
  exact.fit.residuals = [](std::span<const double>, std::size_t begin, std::size_t end, double* out) {
    std::fill(out, out + (end - begin), 0.0);
  };
  const FitStatistics zero = ComputeFitStatistics(exact, {});
  EXPECT_FALSE(zero.aic || zero.aicc || zero.bic);
}

// GCC 12 at -O3 sees a null word pointer in std::vector<bool>'s inlined
// element reference (-Wnull-dereference); the vector is filled just below.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
TEST(FitUncertainty, WarnsAboutTheWaysAFitEnds) {
  const nist::Problem p = nist::BoxBOD();
  FitOutcome outcome;
  outcome.atRangeLimit = {false, true};
  outcome.iterationLimitReached = true;
  outcome.R2 = -0.5;
  const FitStatistics st = ComputeFitStatistics(StatisticsProblem(p, p.certified), outcome);
  ASSERT_EQ(st.warnings.size(), 3u);
  EXPECT_EQ(st.warnings[0], "b2 ended at a range limit of the solver: it is not a fitted value.");
  EXPECT_EQ(st.warnings[1], "R2 is below 0: the curve fits the data worse than their mean.");
  EXPECT_EQ(st.warnings[2], "The iteration limit was reached before the fit converged.");

  // Misra1a's data lie on the nearly straight start of the curve, where
  // b1 and b2 trade off against each other; yet their standard errors are
  // about 1 % of their values, so the correlation costs nothing worth a
  // warning. The same data with each deviation from the certified curve
  // 12 times as large keep the certified minimum and make the errors 12
  // times as large, about 13 % and 16 %: then it warns.
  const nist::Problem a = nist::Misra1a();
  const FitStatistics traded = ComputeFitStatistics(StatisticsProblem(a, a.certified), {});
  EXPECT_LT(*traded.correlation[0][1], -0.99);
  EXPECT_EQ(traded.warnings, std::vector<std::string>{});
  const LeastSquaresProblem noisy = PointProblem(
      StatisticsProblem(a, a.certified).names, a.certified, a.x.size(),
      [a](const std::vector<double>& theta, std::size_t i) {
        const double y = a.model(a.certified, a.x[i]) - 12 * (a.model(a.certified, a.x[i]) - a.y[i]);
        return a.model(theta, a.x[i]) - y;
      });
  const FitStatistics inflated = ComputeFitStatistics(noisy, {});
  EXPECT_GT(*inflated.parameters[0].standardError, 0.1 * inflated.parameters[0].value);
  EXPECT_EQ(inflated.warnings,
            std::vector<std::string>{
                "b1 and b2 are correlated beyond 0.99: the data do not determine them separately."});
  const nist::Problem m = nist::MGH09();
  const FitStatistics loose = ComputeFitStatistics(StatisticsProblem(m, m.certified), {});
  ASSERT_FALSE(loose.warnings.empty());
  EXPECT_EQ(loose.warnings.front(),
            "The standard error of b2 is larger than its value: the data do not determine it.");
}
#pragma GCC diagnostic pop

TEST(FitUncertainty, CountsRunsAndTheirExactProbability) {
  struct Case {
    std::vector<double> r;
    std::size_t runs;
    std::optional<double> p;
  };
  // P(R = 2) = P(R = 8) = 2 / C(8, 4) for four of each sign; P(R <= 3)
  // for 3 + 3 signs is (2 + 4) / 20.
  const std::vector<Case> cases = {
      {{1, 2, 3, 4, -1, -2, -3, -4}, 2, 2 * 2.0 / 70},
      {{1, -1, 1, -1, 1, -1, 1, -1}, 8, 2 * 2.0 / 70},
      {{1, 0, -1, 0, -1, 1, 1, -1}, 4, 1.0},
      {{1, 1, 1, -1, -1, -1}, 2, 2 * 2.0 / 20},
      {{1, 1, -1, -1, -1, 1}, 3, 2 * 6.0 / 20},
      {{1, 2, 0, 3}, 1, std::nullopt},
      {{}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const RunsTest t = SignRunsTest(c.r);
    EXPECT_EQ(t.runs, c.runs);
    ASSERT_EQ(t.p.has_value(), c.p.has_value());
    if (c.p) {
      EXPECT_NEAR(*t.p, *c.p, 1e-12);
    }
  }
}

TEST(FitUncertainty, ManySignsUseTheNormalApproximationOfTheRuns) {
  // 300 signs: two blocks (a trend) and pairs (as random as can be).
  std::vector<double> trend(300, 1.0), pairs(300, 1.0);
  for (std::size_t i = 150; i < 300; ++i) trend[i] = -1;
  for (std::size_t i = 0; i < 300; ++i) pairs[i] = (i / 2) % 2 ? -1.0 : 1.0;
  const RunsTest a = SignRunsTest(trend), b = SignRunsTest(pairs);
  EXPECT_EQ(a.runs, 2u);
  ASSERT_TRUE(a.p);
  EXPECT_LT(*a.p, 1e-40);
  EXPECT_EQ(b.runs, 150u);
  ASSERT_TRUE(b.p);
  // Mean 151, standard deviation 8.6: one run below the mean.
  EXPECT_NEAR(*b.p, std::erfc(0.5 / 8.6458 / std::sqrt(2.0)), 1e-3);
}

}  // namespace
}  // namespace morlan
