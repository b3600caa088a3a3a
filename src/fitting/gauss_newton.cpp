#include "fitting/gauss_newton.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "core/elementary.h"
#include "fitting/normal_equations.h"
#include "fitting/parallel_passes.h"

namespace morlan {

namespace {

// One slot's update: see UpdateSlots.
double SteppedSlot(double value, double step, bool fixed, bool positive) {
  if (fixed) return value;
  if (positive && value + step <= 0) return value / 2;
  return value + step;
}

}  // namespace

void SlotDrift::Assign(double p, double h, std::size_t points) {
  held_[0] = p;
  size_ = 1;
  more_.clear();
  // (p + h) - h, again and again, until a value comes back unchanged (in
  // its bits: a NaN never equals itself) or every point has been passed.
  double last = p;
  while (size_ <= points) {
    double next = last + h;
    next = next - h;
    if (std::bit_cast<std::uint64_t>(next) == std::bit_cast<std::uint64_t>(last)) break;
    if (size_ < kHeld)
      held_[size_] = next;
    else
      more_.push_back(next);
    ++size_;
    last = next;
  }
}

double DifferenceStep(double param, double exenum) {
  const double m = std::min(exenum, 4.0);
  // 2^(m + 3) is exact for a whole m, as Pow gives it: the counts of a
  // fit from a table, which the iteration asks for a few times a step.
  static constexpr double kDivisors[] = {8, 16, 32, 64, 128};
  const double divisor = m >= 0 && m == std::floor(m) ? kDivisors[static_cast<int>(m)] : Pow(2.0, m + 3);
  return param != 0 ? param / divisor : 1 / divisor;
}

void UpdateSlots(const FitProblem& problem, std::vector<double>& slots, const SlotVector& dx) {
  for (std::size_t k = 0; k < slots.size(); ++k)
    slots[k] = SteppedSlot(slots[k], dx[k + 1], problem.params[k].fixed, problem.params[k].positive);
  for (double& s : slots) s = LimitRange(s, problem.logMode);
}

void UpdateParameters(GaussNewtonState& state, const NormalVector& dx) {
  const std::int32_t n = state.UsedParams();
  for (std::int32_t k = 1; k <= n; ++k)
    state.Param[k] = SteppedSlot(state.Param[k], dx[k], state.Fixed[k] == 1, state.AboveZero[k] == 1);
  for (std::int32_t k = 1; k <= n; ++k) state.Param[k] = LimitRange(state.Param[k], state.LogMode);
}

SolverSummary RunGaussNewton(const FitProblem& problem, const SolverOptions& options,
                             const SolverCallback& callback) {
  // A fixed slot takes no part in the normal equations: the free slots
  // are 1..n of the iteration, free[j - 1] the problem's slot of j.
  const std::vector<std::size_t> free = problem.FreeSlots();
  const std::size_t n = free.size();
  const auto ni = static_cast<std::int32_t>(n);
  const std::size_t count = problem.points;
  const std::size_t slotCount = problem.params.size();
  SolverSummary summary;
  summary.iterations = options.firstIteration;
  summary.values = problem.Starts();
  std::vector<double>& param = summary.values;
  double S = 1.0;  // what the first convergence test compares with
  bool first = true;

  SlotMatrix N(n + 1, SlotVector(n + 1));
  SlotVector g(n + 1), h(n + 1), dx(slotCount + 1);
  // The residuals of a pass at the slots (r0), then those of each free
  // slot's steps, one pass after the other.
  std::vector<double> passes((n + 1) * count);
  const std::span<double> r0(passes.data(), count);
  const std::span<double> steps(passes.data() + count, n * count);
  std::vector<SlotDrift> drift(n + 1);
  // Five slot vectors in one: at the start of this and of the previous
  // iteration (a run that meets a value it cannot compute ends at the
  // last of them whose residual sum was a finite number), those a pass
  // evaluates at while the slots drift and once they have settled, and
  // where they stand after the pass. A small fit makes thousands of
  // passes a second: nothing is allocated per pass.
  std::vector<double> slotVectors(5 * slotCount);
  const auto slotVector = [&](std::size_t j) {
    return std::span<double>(slotVectors.data() + j * slotCount, slotCount);
  };
  const std::span<double> start = slotVector(0), previousStart = slotVector(1), at = slotVector(2),
                          settled = slotVector(3), afterPass = slotVector(4);
  std::ranges::copy(param, start.begin());
  SolverCommand pending = SolverCommand::kContinue;

  const auto finish = [&](SolverOutcome outcome) {
    summary.outcome = outcome;
    return summary;
  };
  const auto restore = [&](std::span<const double> values) { std::ranges::copy(values, param.begin()); };
  std::function<void()> between;
  if (options.passEvents && callback) {
    between = [&] {
      const SolverCommand c = callback(
          {SolverProgress::Kind::kPass, summary.iterations, options.iterationLimit, summary.sum, param});
      if (c != SolverCommand::kContinue && pending == SolverCommand::kContinue) pending = c;
    };
  }
  // Evaluates into `out` the pass whose free slots before point i are
  // what slotsAt(i, slots) writes into slots (the fixed ones are those of
  // param); they change only over the first points, where the slots
  // drift, and those points are evaluated one by one.
  const auto pass = [&](std::span<double> out, auto&& slotsAt) {
    std::size_t drifting = 0;
    for (std::size_t k = 1; k <= n; ++k) drifting = std::max(drifting, drift[k].Settled());
    drifting = std::min(drifting, count);
    for (std::size_t i = 0; i < drifting; ++i) {
      slotsAt(i, at);
      problem.residuals(at, i, i + 1, out.data() + i);
    }
    slotsAt(drifting, settled);
    auto evaluate = [&](std::size_t begin, std::size_t end) {
      problem.residuals(settled, drifting + begin, drifting + end, out.data() + drifting + begin);
    };
    EvaluatePass(count - drifting, evaluate, between, problem.pointCost);
  };

  for (;;) {
    const double S_prev = S;
    for (SlotVector& row : N) std::fill(row.begin(), row.end(), 0.0);
    std::fill(g.begin(), g.end(), 0.0);
    std::ranges::copy(start, previousStart.begin());
    for (const std::span<double> values : {start, at, settled, afterPass})
      std::ranges::copy(param, values.begin());
    for (std::size_t k = 1; k <= n; ++k) {
      h[k] = DifferenceStep(param[free[k - 1]], summary.iterations);
      drift[k].Assign(param[free[k - 1]], h[k], count);
    }
    const auto slotsBefore = [&](std::size_t i, std::span<double> p) {
      for (std::size_t k = 1; k <= n; ++k) p[free[k - 1]] = drift[k].At(i);
    };

    pass(r0, slotsBefore);
    S = SumOfSquares(r0);  // in a register: the loop here kept S in memory
    // Where the slots stand after every point has moved them and back.
    slotsBefore(count, afterPass);

    if (!std::isfinite(S)) {
      restore(previousStart);
      return finish(SolverOutcome::kResidualNotFinite);
    }
    summary.sum = S;
    if (first) summary.initialSum = S;
    first = false;
    if (HasConverged(S, S_prev, options.tolerance)) {
      restore(afterPass);
      return finish(summary.reducedSolve ? SolverOutcome::kReducedSolve : SolverOutcome::kConverged);
    }

    for (std::size_t k = 1; k <= n; ++k) {
      // Point i's step of slot k: the slots before k already put back for
      // point i, slot k moved by h, the slots after k as before point i.
      pass(steps.subspan((k - 1) * count, count), [&](std::size_t i, std::span<double> p) {
        slotsBefore(i, p);
        for (std::size_t l = 1; l < k; ++l) p[free[l - 1]] = drift[l].At(i + 1);
        p[free[k - 1]] = p[free[k - 1]] + h[k];
      });
    }
    AddNormalEquations(r0, steps, h, N, g);
    restore(afterPass);

    std::int32_t ret = GaussianElimination(N, g, ni);
    if (ret > 1) {
      summary.reducedSolve = true;
      ret = GaussianElimination(N, g, ret - 1);
      if (ret > 0) return finish(SolverOutcome::kSingularSystem);
    }
    // g now holds the step; entries the solve did not reach are used as
    // the elimination left them.
    for (std::size_t k = 1; k <= n; ++k) {
      if (!std::isfinite(g[k])) {
        restore(start);
        return finish(SolverOutcome::kStepNotFinite);
      }
      dx[free[k - 1] + 1] = g[k];
    }
    UpdateSlots(problem, param, dx);
    for (std::size_t k = 0; k < param.size(); ++k) {
      if (!std::isfinite(param[k])) {
        restore(start);
        return finish(SolverOutcome::kParameterNotFinite);
      }
    }

    summary.iterations = summary.iterations + 1;
    SolverCommand command = SolverCommand::kContinue;
    if (callback)
      command =
          callback({SolverProgress::Kind::kIteration, summary.iterations, options.iterationLimit, S, param});
    if (summary.iterations > options.iterationLimit) return finish(SolverOutcome::kIterationLimit);
    if (command == SolverCommand::kContinue) command = pending;
    if (command == SolverCommand::kStop) return finish(SolverOutcome::kStopped);
    if (command == SolverCommand::kTimeLimit) return finish(SolverOutcome::kTimeLimit);
  }
}

}  // namespace morlan
