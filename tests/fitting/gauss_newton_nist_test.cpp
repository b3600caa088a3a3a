// The shared Gauss-Newton iteration on a problem with certified results.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "fitting/gauss_newton.h"
#include "nist_problems.h"
#include "support/recording_platform.h"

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
struct MisraPoints {
  const nist::Problem& problem;
  std::size_t Count() const { return problem.x.size(); }
  void Residuals(const ParamVector& p, std::size_t begin, std::size_t end, double* out) const {
    for (std::size_t i = begin; i < end; ++i)
      out[i - begin] = problem.model({p[1], p[2]}, problem.x[i]) - problem.y[i];
  }
};

TEST(GaussNewtonNist, Misra1aReachesTheCertifiedOptimumFromBothStarts) {
  const nist::Problem problem = nist::Misra1a();
  for (const std::vector<double>& start : {problem.start1, problem.start2}) {
    GaussNewtonState state;
    state.ParamCount = 2;
    state.Param = {0, start[0], start[1], 0};
    state.LogMode = 0;
    state.IterationLimit = 100;
    state.Tolerance = 1e-12;  // the fixed point, not the stopping rule, is under test
    const MisraPoints points{problem};
    RecordingProgressBar progress;
    RecordingEventPump pump;
    RecordingMessageBox messages;
    RunGaussNewton(state, points, GaussNewtonWindow{progress, pump, messages, nullptr});

    EXPECT_EQ(state.Status, kStatusNormal) << "start b1 = " << start[0];
    EXPECT_TRUE(messages.messages.empty());
    for (std::size_t k = 0; k < 2; ++k)
      EXPECT_NEAR(state.Param[k + 1], problem.certified[k], kParamRelTol * problem.certified[k])
          << "b" << k + 1 << ", start b1 = " << start[0];
    std::vector<double> r(points.Count());
    points.Residuals(state.Param, 0, r.size(), r.data());
    double sum = 0;
    for (const double ri : r) sum += ri * ri;
    EXPECT_NEAR(sum, problem.certifiedRss, kSumRelTol * problem.certifiedRss);
  }
}

}  // namespace
}  // namespace morlan
