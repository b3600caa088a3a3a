// The confidence band of a fitted curve: where the curve itself lies, with
// 95 % confidence, given the uncertainty of the fitted constants.
#pragma once

#include <functional>
#include <vector>

#include "fitting/fit_uncertainty.h"

namespace morlan {

// The fitted curve at x for the free constants theta (in the order and
// units of FitStatistics::parameters).
using CurveFunction = std::function<double(const std::vector<double>& theta, double x)>;

struct BandPoint {
  double x = 0;
  double low = 0;   // curve(θ̂, x) - t(0.975, dof) · se(x)
  double high = 0;  // curve(θ̂, x) + t(0.975, dof) · se(x)
};

// The band by the delta method: se(x)² = gᵀ C g with g = ∂curve/∂θ at the
// fitted constants (central differences, step ε^(1/3)·|θ_k|) and the
// covariance C_ab = r_ab · se_a · se_b of `statistics`. Empty when the
// statistics give no covariance (no degrees of freedom, a singular JᵀJ, a
// constant without a standard error); a point where the curve or its
// derivative is not finite is left out.
std::vector<BandPoint> ConfidenceBand(const CurveFunction& curve, const FitStatistics& statistics,
                                      const std::vector<double>& xs);

}  // namespace morlan
