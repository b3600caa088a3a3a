// The damped (Levenberg-Marquardt) step and the solver built on it.
//
// A trial step solves (JᵀJ + λD) dx = -Jᵀr on the free slots, D the
// diagonal of JᵀJ (in log mode 1 its largest so far, so that a constant
// whose column fades, as a rate does once it saturates the model, keeps
// its damping), plus half its geodesic acceleration (Transtrum and
// Sethna, arXiv:1201.5885); it is taken only where it lowers the
// residual sum and its acceleration is small beside it, and λ follows the
// ratio of the actual to the predicted reduction (Nielsen's rule). Slots
// keep within their bounds, a slot that must stay positive is halved where the step
// would take it to 0 or below (the others' step solved again with it
// held, and so on while that takes another one below 0), and LimitRange
// applies as in the Gauss-Newton iteration. Started at a minimum, the
// solver stays there: no trial lowers the sum, and the run ends converged
// where it began.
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
// slot as well. The damping of slot k is lambda * scale[k-1] (the diagonal
// of A where `scale` is empty; 1 where that is not positive). False where
// the system cannot be solved.
bool DampedStep(const SlotMatrix& A, const SlotVector& g, double lambda, std::span<const double> at,
                std::span<const SlotRange> bounds, std::vector<bool> hold, SlotVector& dx,
                std::span<const double> scale = {});

// Runs the damped solver on `problem` from its start values. Ends
// converged when a step's relative change of S falls below the tolerance
// and the Gauss-Newton step from there promises a relative reduction below
// it too (a step shortened by heavy damping changes S little far from the
// minimum), or when no damping up to 1e10 finds a step that lowers S.
SolverSummary RunLevenbergMarquardt(const FitProblem& problem, const SolverOptions& options,
                                    const SolverCallback& callback = {});

}  // namespace morlan
