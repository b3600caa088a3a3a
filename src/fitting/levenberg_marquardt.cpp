#include "fitting/levenberg_marquardt.h"

#include <algorithm>
#include <cmath>

#include "fitting/jacobian.h"

namespace morlan {
namespace {

constexpr double kStartDamping = 1e-3;
constexpr double kMinDamping = 1e-12;
constexpr double kMaxDamping = 1e10;
// How near a bound a slot counts as on it.
constexpr double kAtBound = 1e-9;
// The forward-difference step, relative to the slot (absolute below 1).
constexpr double kJacobianStep = 1e-7;

}  // namespace

bool DampedStep(const SlotMatrix& A, const SlotVector& g, double lambda, std::span<const double> at,
                std::span<const SlotRange> bounds, std::vector<bool> hold, SlotVector& dx) {
  const auto p = static_cast<std::int32_t>(at.size());
  hold.resize(static_cast<std::size_t>(p) + 1, false);
  for (;;) {
    SlotMatrix D = A;
    dx = g;
    for (std::int32_t k = 1; k <= p; ++k) {
      D[k][k] += lambda * (A[k][k] > 0 ? A[k][k] : 1);
      if (!hold[static_cast<std::size_t>(k)]) continue;
      for (std::int32_t l = 1; l <= p; ++l) D[k][l] = D[l][k] = 0;
      D[k][k] = 1;
      dx[k] = 0;
    }
    if (GaussianElimination(D, dx, p) != 0) return false;
    bool more = false;
    for (std::int32_t k = 1; k <= p; ++k) {
      const auto j = static_cast<std::size_t>(k - 1);
      const double from = at[j];
      const bool outwards =
          (from >= bounds[j].high - kAtBound && dx[k] > 0) || (from <= bounds[j].low + kAtBound && dx[k] < 0);
      if (outwards && !hold[static_cast<std::size_t>(k)]) more = hold[static_cast<std::size_t>(k)] = true;
    }
    if (!more) return true;
  }
}

SolverSummary RunLevenbergMarquardt(const FitProblem& problem, const SolverOptions& options,
                                    const SolverCallback& callback) {
  SolverSummary summary;
  summary.iterations = options.firstIteration;
  summary.values = problem.Starts();
  std::vector<double>& slots = summary.values;
  const std::vector<std::size_t> free = problem.FreeSlots();
  std::vector<SlotRange> bounds;
  for (const std::size_t k : free) bounds.push_back({problem.params[k].low, problem.params[k].high});

  std::vector<double> r, tried;
  problem.ResidualsAt(slots, r);
  double S = SumOfSquares(r);
  summary.initialSum = summary.sum = S;
  const auto end = [&](SolverOutcome outcome) {
    summary.outcome = outcome;
    return summary;
  };
  if (!std::isfinite(S)) return end(SolverOutcome::kResidualNotFinite);
  if (free.empty() || S == 0) return end(SolverOutcome::kConverged);

  double lambda = kStartDamping;
  std::vector<double> at(free.size()), steps(free.size());
  for (;;) {
    for (std::size_t j = 0; j < free.size(); ++j) {
      at[j] = slots[free[j]];
      steps[j] = RepresentableStep(at[j], kJacobianStep * std::max(1.0, std::fabs(at[j])));
    }
    const NormalEquations e =
        NormalEquationsOf(SlotJacobian(problem, slots, free, steps, Difference::kForward, r), r);
    bool taken = false;
    double previous = S;
    while (lambda < kMaxDamping) {
      SlotVector dx;
      if (!DampedStep(e.A, e.g, lambda, at, bounds, {}, dx)) {
        lambda *= 10;
        continue;
      }
      // A slot that must stay positive and that the step would take to 0
      // or below is halved, and the step of the others solved again with
      // it held: the full step's other components assumed its move.
      std::vector<bool> halved(free.size() + 1, false);
      bool anyHalved = false;
      for (std::size_t j = 0; j < free.size(); ++j)
        if (problem.params[free[j]].positive && at[j] + dx[j + 1] <= 0) anyHalved = halved[j + 1] = true;
      if (anyHalved && !DampedStep(e.A, e.g, lambda, at, bounds, halved, dx)) {
        lambda *= 10;
        continue;
      }
      bool finite = true;
      std::vector<double> trial = slots;
      for (std::size_t j = 0; j < free.size(); ++j) {
        double v = halved[j + 1] ? at[j] / 2 : at[j] + dx[j + 1];
        v = LimitRange(std::clamp(v, bounds[j].low, bounds[j].high), problem.logMode);
        finite = finite && std::isfinite(v);
        trial[free[j]] = v;
      }
      double St = 0;
      if (finite) {
        problem.ResidualsAt(trial, tried);
        St = SumOfSquares(tried);
      }
      if (finite && std::isfinite(St) && St < S) {
        previous = S;
        S = St;
        slots = trial;
        std::swap(r, tried);
        lambda = std::max(lambda / 10, kMinDamping);
        taken = true;
        break;
      }
      lambda *= 10;
    }
    summary.sum = S;
    // No damping finds a lower sum: a minimum, as far as steps can tell.
    if (!taken) return end(SolverOutcome::kConverged);
    summary.iterations = summary.iterations + 1;
    if (HasConverged(S, previous, options.tolerance)) return end(SolverOutcome::kConverged);
    SolverCommand command = SolverCommand::kContinue;
    if (callback)
      command =
          callback({SolverProgress::Kind::kIteration, summary.iterations, options.iterationLimit, S, slots});
    if (summary.iterations > options.iterationLimit) return end(SolverOutcome::kIterationLimit);
    if (command == SolverCommand::kStop) return end(SolverOutcome::kStopped);
    if (command == SolverCommand::kTimeLimit) return end(SolverOutcome::kTimeLimit);
  }
}

}  // namespace morlan
