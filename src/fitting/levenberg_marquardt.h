// The damped (Levenberg-Marquardt) step and the solver built on it.
//
// A trial step solves (JᵀJ + λ diag JᵀJ) dx = -Jᵀr on the free slots and
// is taken only where it lowers the residual sum; λ falls tenfold after a
// step taken and rises tenfold after one refused. Slots keep within their
// bounds, a slot that must stay positive is halved where the step would
// take it to 0 or below (the others' step solved again with it held), and
// LimitRange applies as in the Gauss-Newton iteration. Started at a minimum, the solver stays
// there: no trial lowers the sum, and the run ends converged where it
// began.
#pragma once

#include <span>
#include <vector>

#include "fitting/fit_problem.h"
#include "fitting/gaussian_elimination.h"
#include "fitting/solver.h"

namespace morlan {

struct SlotRange {
  double low, high;
};

// The damped system's step dx (1..p) for the normal equations A, g (1..p)
// of slots whose values are at[0..p) within bounds[0..p). A slot with
// hold[k] keeps its value; so does one at a bound (within 1e-9) whose
// step points further out, and the step is then solved again for the
// others: shortening the whole step to stay inside would stop every other
// slot as well. False where the system cannot be solved.
bool DampedStep(const SlotMatrix& A, const SlotVector& g, double lambda, std::span<const double> at,
                std::span<const SlotRange> bounds, std::vector<bool> hold, SlotVector& dx);

// Runs the damped solver on `problem` from its start values. Ends
// converged when a step's relative change of S falls below the tolerance
// or when no damping up to 1e10 finds a step that lowers S.
SolverSummary RunLevenbergMarquardt(const FitProblem& problem, const SolverOptions& options,
                                    const SolverCallback& callback = {});

}  // namespace morlan
