// The Gauss-Newton least-squares iteration both analyzers run, and the
// solver state an analyzer keeps for it.
//
// The iteration sees the model only through the residuals of a fit
// problem (fit_problem.h). Each step is a forward-difference Jacobian
// with a step that shrinks over the first iterations, the normal
// equations of the free slots solved by GaussianElimination, and the full
// step taken, guarded two ways: a slot that must stay positive is halved
// instead of stepped to zero or below, and one that runs off to an
// extreme value is pulled back by LimitRange. A fixed slot takes no part:
// no difference step, no column of the normal equations, no update (its
// value goes through LimitRange only), so the free slots end at the
// minimum with it held.
//
// The run ends when the relative change of the residual sum of squares
// falls below the tolerance, when the iteration limit is exceeded, when
// the callback says so, when the normal equations cannot be solved, or
// when a value cannot be computed (a residual sum, a step or a slot that
// is not a finite number). An exact fit (a residual sum of 0, after which
// the next relative change would divide by 0) counts as converged.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fitting/fit_problem.h"
#include "fitting/gaussian_elimination.h"
#include "fitting/solver.h"
#include "fitting/solver_state.h"

namespace morlan {

// Difference step of a parameter in the iteration numbered `exenum`
// (0 for the first): the value (1 when it is 0) divided by 8, 16, 32, 64
// and from the fifth iteration on by 128.
double DifferenceStep(double param, double exenum);

// Applies the step dx (dx[k + 1] for slot k) to the slots of `problem`:
// a fixed slot keeps its value, a positive-only slot that the step would
// take to 0 or below is halved, every other slot gets the full step; then
// every slot, fixed ones included, goes through LimitRange.
void UpdateSlots(const FitProblem& problem, std::vector<double>& slots, const SlotVector& dx);
// The same on slots 1..count of an analyzer's state.
void UpdateParameters(GaussNewtonState& state, const NormalVector& dx);

// The values a slot takes point after point while each point's difference
// step moves it by h and back by subtracting h: p, (p + h) - h, ... The
// sequence settles after a point or two; from index `settled` on it is
// constant. The iteration evaluates whole passes at the values of this
// sequence instead of moving the slot for every point, with the same bits.
class SlotDrift {
 public:
  SlotDrift() = default;
  SlotDrift(double p, double h, std::size_t points) { Assign(p, h, points); }
  // Starts the sequence anew (keeping the storage: it runs every iteration).
  void Assign(double p, double h, std::size_t points);
  // The value before point `point` is evaluated (point = points: after
  // the pass).
  double At(std::size_t point) const {
    const std::size_t i = std::min(point, size_ - 1);
    return i < kHeld ? held_[i] : more_[i - kHeld];
  }
  std::size_t Settled() const { return size_ - 1; }

 private:
  // A sequence settles within a point or two: its values stay here, and
  // only a longer one takes storage of its own.
  static constexpr std::size_t kHeld = 4;
  std::array<double, kHeld> held_{};
  std::vector<double> more_;
  std::size_t size_ = 1;
};

// Runs the iteration on `problem` from its start values.
//
// Every iteration evaluates the residuals of all points at the current
// slots, takes the residual sum and tests convergence; only when it goes
// on does it evaluate one pass per difference step and accumulate the
// normal equations point by point in the fixed order. The passes run on
// several threads where they are large enough; the sums are taken on this
// thread, so the result has the same bits for any thread count, and the
// same bits as evaluating each point with its steps in turn.
//
// After a failed solve the slots are those after the iteration's passes;
// after a value that cannot be computed the last ones at which the
// residual sum was a finite number.
SolverSummary RunGaussNewton(const FitProblem& problem, const SolverOptions& options,
                             const SolverCallback& callback = {});

}  // namespace morlan
