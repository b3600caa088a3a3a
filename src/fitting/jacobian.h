// The finite-difference Jacobian of a fit problem's residuals: the one
// routine the damped solver, the starting-value search and the statistics
// take their derivatives from. (The Gauss-Newton iteration keeps its own
// point-by-point form, whose bits its results depend on.)
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "fitting/fit_problem.h"
#include "fitting/gaussian_elimination.h"

namespace morlan {

enum class Difference {
  kForward,  // (r(x + h) - r(x)) / h
  kCentral,  // (r(x + h) - r(x - h)) / (2 h)
};

// J[c][i] = dr_i / d slot columns[c] at `at`, with the step steps[c] (one
// column per entry of `columns`). A forward difference takes r0, the
// residuals at `at`, from the caller.
std::vector<std::vector<double>> SlotJacobian(const FitProblem& problem, std::span<const double> at,
                                              std::span<const std::size_t> columns,
                                              std::span<const double> steps, Difference difference,
                                              std::span<const double> r0 = {},
                                              FitProblem::Sharing sharing = FitProblem::Sharing::kShared);

// The step near `wanted` that the residuals actually see at v:
// (v + wanted) - v, so that v + h and v - h lie exactly h from v.
double RepresentableStep(double v, double wanted);
// The step of a central difference at v: ε^(1/3)·|v| (ε^(1/3) at v = 0),
// which balances the h² truncation error against the ε/h rounding error,
// about 6e-6 relative, made representable at v.
double CentralStep(double v);

// JᵀJ and -Jᵀr over the columns of J, indexed 1..p (0 unused), summed
// point by point in order.
struct NormalEquations {
  SlotMatrix A;
  SlotVector g;
};
NormalEquations NormalEquationsOf(const std::vector<std::vector<double>>& J, std::span<const double> r);

}  // namespace morlan
