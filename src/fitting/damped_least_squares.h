// A damped (Levenberg-Marquardt) least-squares iteration with bounds, for
// problems with more slots than the analyzers' solver holds: the
// reconvolution fits (up to 9 slots, thousands of residuals, an analytic
// Jacobian).
//
// Minimises S(x) = Σ r_i(x)² within lower <= x <= upper. Each iteration
// solves (JᵀJ + λ diag(JᵀJ)) dx = -Jᵀr, clips x + dx to the bounds, and
// takes the step only if S falls (then λ shrinks), otherwise λ grows and
// the step is tried again. Slots at a bound whose gradient points out of
// the box are held for that step.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace morlan {

struct DampedProblem {
  std::size_t residuals = 0;
  std::size_t slots = 0;
  std::vector<double> lower, upper;  // per slot; ±infinity where unbounded
  // r (residuals values) at x and, when J is not null, J[i * slots + k] =
  // dr_i/dx_k. Returns false where the residuals cannot be computed (the
  // iteration then treats the point as worse than any).
  std::function<bool(const std::vector<double>& x, std::vector<double>& r, std::vector<double>* J)> evaluate;
};

struct DampedOptions {
  int iterationLimit = 200;
  // Converged when an accepted step changes S by less than this share of
  // S, or moves no slot by more than this share of its size (or of 1).
  double tolerance = 1e-12;
  // After each iteration: its number and S; false stops the run.
  std::function<bool(int iteration, double objective)> progress;
};

enum class DampedOutcome { Converged, IterationLimit, Stopped, Failed };

struct DampedSummary {
  DampedOutcome outcome = DampedOutcome::Failed;
  int iterations = 0;
  double objective = 0;  // S at x
  std::vector<double> x;
  std::vector<bool> atBound;  // per slot: x ended on a bound
};

// Runs from x0 (clipped to the bounds). Failed: S cannot be computed at
// the start, or no step lowers it before λ exceeds its limit on the first
// iteration. A run that stalls later counts as converged there.
DampedSummary SolveDampedLeastSquares(const DampedProblem& problem, std::vector<double> x0,
                                      const DampedOptions& options);

// Solves A z = b for a symmetric positive definite A (n x n, row-major)
// by Cholesky; false when A is not positive definite.
bool SolveSymmetricPositive(std::vector<double> A, std::vector<double>& b, std::size_t n);

// The inverse of a symmetric positive definite A; nothing when it is not.
bool InvertSymmetricPositive(const std::vector<double>& A, std::size_t n, std::vector<double>& inverse);

}  // namespace morlan
