// The shared Gauss-Newton iteration on a problem with certified results.
#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "fitting/gauss_newton.h"
#include "nist_problems.h"

namespace morlan {
namespace {

// The iteration converges to where the forward-difference Jacobian (step
// p/128) is orthogonal to the residuals, not the exact one: on Misra1a the
// b2 column is off by about b2·x/256, up to 1.6e-3, which puts that point
// 1.0e-5 (b1) and 1.1e-5 (b2) from the certified optimum. An iteration
// stopped early or a wrong step lands 1e-3 or more away.
constexpr double kParamRelTol = 3e-5;
// The residual sum rises only by the square of that shift: 6e-8.
constexpr double kSumRelTol = 1e-6;

// The residuals b1·(1 − exp(−b2·x)) − y, b1 and b2 in slots 1 and 2.
FitProblem MisraProblem(const nist::Problem& problem, const std::vector<double>& start) {
  FitProblem p;
  p.points = problem.x.size();
  p.params = {{start[0]}, {start[1]}};
  p.residuals = [&problem](std::span<const double> b, std::size_t begin, std::size_t end, double* out) {
    for (std::size_t i = begin; i < end; ++i)
      out[i - begin] = problem.model({b[0], b[1]}, problem.x[i]) - problem.y[i];
  };
  return p;
}

TEST(SolverNist, Misra1aReachesTheCertifiedOptimumFromBothStartsWithEitherSolver) {
  const nist::Problem problem = nist::Misra1a();
  for (const SolverMethod method : {SolverMethod::kGaussNewton, SolverMethod::kLevenbergMarquardt}) {
    for (const std::vector<double>& start : {problem.start1, problem.start2}) {
      SolverOptions options;
      options.method = method;
      options.tolerance = 1e-12;  // the fixed point, not the stopping rule, is under test
      options.iterationLimit = 100;
      const FitProblem p = MisraProblem(problem, start);
      const SolverSummary summary = RunSolver(p, options);

      const auto name = [&] {
        return std::string(method == SolverMethod::kGaussNewton ? "GN" : "LM") +
               ", start b1 = " + std::to_string(start[0]);
      };
      EXPECT_EQ(summary.outcome, SolverOutcome::kConverged) << name();
      for (std::size_t k = 0; k < 2; ++k)
        EXPECT_NEAR(summary.values[k], problem.certified[k], kParamRelTol * problem.certified[k])
            << "b" << k + 1 << ", " << name();
      EXPECT_NEAR(p.SumAt(summary.values), problem.certifiedRss, kSumRelTol * problem.certifiedRss) << name();
    }
  }
}

}  // namespace
}  // namespace morlan
