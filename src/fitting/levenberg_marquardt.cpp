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
// The geodesic acceleration: the second directional derivative of the
// residuals as a difference over this fraction of the step, and the
// largest 2|a|/|v| (in the damping's scale) of a step that is tried
// (Transtrum's geodesic LM defaults): beyond it the step leaves the region
// where the linear model holds, and the damping rises instead.
constexpr double kAccelerationStep = 0.1;
constexpr double kMostAcceleration = 0.75;

// What the linear model predicts a step h (1..p) lowers S by: 2hᵀg - hᵀAh.
double PredictedReduction(const SlotMatrix& A, const SlotVector& g, const SlotVector& h, std::size_t p) {
  double reduction = 0;
  for (std::size_t k = 1; k <= p; ++k) {
    reduction += 2 * h[k] * g[k];
    for (std::size_t l = 1; l <= p; ++l) reduction -= h[k] * A[k][l] * h[l];
  }
  return reduction;
}

}  // namespace

bool DampedStep(const SlotMatrix& A, const SlotVector& g, double lambda, std::span<const double> at,
                std::span<const SlotRange> bounds, std::vector<bool> hold, SlotVector& dx,
                std::span<const double> scale) {
  const auto p = static_cast<std::int32_t>(at.size());
  hold.resize(static_cast<std::size_t>(p) + 1, false);
  for (;;) {
    SlotMatrix D = A;
    dx = g;
    for (std::int32_t k = 1; k <= p; ++k) {
      const double d = scale.empty() ? A[k][k] : scale[static_cast<std::size_t>(k - 1)];
      D[k][k] += lambda * (d > 0 ? d : 1);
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
  const std::size_t p = free.size();
  std::vector<SlotRange> bounds;
  for (const std::size_t k : free) bounds.push_back({problem.params[k].low, problem.params[k].high});
  const auto positive = [&](std::size_t j) { return problem.params[free[j]].positive; };

  std::vector<double> r, tried, ahead;
  problem.ResidualsAt(slots, r);
  double S = SumOfSquares(r);
  summary.initialSum = summary.sum = S;
  const auto end = [&](SolverOutcome outcome) {
    summary.outcome = outcome;
    return summary;
  };
  if (!std::isfinite(S)) return end(SolverOutcome::kResidualNotFinite);
  if (free.empty() || S == 0) return end(SolverOutcome::kConverged);

  const bool plain = options.plainDamping;
  double lambda = kStartDamping;
  double growth = plain ? 10 : 2;  // of λ at the next refusal (Nielsen's rule unless plain)
  bool smallChange = false;        // the last step changed S by less than the tolerance
  std::vector<double> at(p), steps(p), scale(p, 0.0);
  for (;;) {
    for (std::size_t j = 0; j < p; ++j) {
      at[j] = slots[free[j]];
      steps[j] = RepresentableStep(at[j], kJacobianStep * std::max(1.0, std::fabs(at[j])));
    }
    const std::vector<std::vector<double>> J =
        SlotJacobian(problem, slots, free, steps, Difference::kForward, r);
    const NormalEquations e = NormalEquationsOf(J, r);
    for (std::size_t j = 0; j < p; ++j) scale[j] = std::max(scale[j], e.A[j + 1][j + 1]);
    // The largest diagonal so far in log mode 1 only: there a fading
    // column is a rate saturating the model, and an undamped step would
    // carry it off. In log mode 0 a constant whose sum falls as it grows
    // without bound (kq1 of models 2 and 4 on some data) needs the longer
    // steps its fading column gives, which the largest diagonal would stop.
    const bool largest = !plain && problem.logMode == kLogModeLogs;
    const std::span<const double> damping =
        largest ? std::span<const double>(scale) : std::span<const double>();
    // The acceleration is solved for and measured with the largest
    // diagonal in both log modes: a column that fades must not make a
    // step that leaves the linear model look safe.
    const auto metric = [&](std::size_t k) { return scale[k - 1] > 0 ? scale[k - 1] : 1; };

    // The damped step at λ with the positive rule: a slot that the step
    // would take to 0 or below is halved, and the others' step solved
    // again with it held (the full step's other components assumed its
    // move), until no further slot crosses.
    const auto dampedStep = [&](std::vector<bool>& halved, SlotVector& dx) {
      if (!DampedStep(e.A, e.g, lambda, at, bounds, {}, dx, damping)) return false;
      for (bool more = true; more;) {
        more = false;
        for (std::size_t j = 0; j < p; ++j)
          if (!halved[j + 1] && positive(j) && at[j] + dx[j + 1] <= 0) more = halved[j + 1] = true;
        if (more && !DampedStep(e.A, e.g, lambda, at, bounds, halved, dx, damping)) return false;
      }
      return true;
    };

    if (smallChange) {
      // The reduction the Gauss-Newton step promises from here (hᵀg for
      // the undamped step): below the tolerance too, and S is at its
      // minimum as far as the tolerance tells. A slot that must stay
      // positive is not held here where that step crosses 0, so a fit whose
      // minimum lies at 0 goes on halving it.
      SlotVector h;
      const bool solved = DampedStep(e.A, e.g, 0, at, bounds, {}, h) ||
                          DampedStep(e.A, e.g, kMinDamping, at, bounds, {}, h, scale);
      double promised = 0;
      for (std::size_t k = 1; solved && k <= p; ++k) promised += h[k] * e.g[k];
      if (solved && promised < options.tolerance * S) return end(SolverOutcome::kConverged);
    }

    bool taken = false;
    double previous = S;
    while (lambda < kMaxDamping) {
      const auto refuse = [&] {
        lambda *= growth;
        if (!plain) growth *= 2;
      };
      SlotVector dx;
      std::vector<bool> halved(p + 1, false);
      if (!dampedStep(halved, dx)) {
        refuse();
        continue;
      }
      if (!plain && std::find(halved.begin(), halved.end(), true) == halved.end()) {
        // Geodesic acceleration: a from (JᵀJ + λD) a = -Jᵀ r_vv, r_vv the
        // residuals' second derivative along the step v.
        std::vector<double> moved = slots;
        for (std::size_t j = 0; j < p; ++j) moved[free[j]] = at[j] + kAccelerationStep * dx[j + 1];
        problem.ResidualsAt(moved, ahead);
        SlotVector rhs(p + 1, 0.0), a;
        bool finite = true;
        for (std::size_t i = 0; i < r.size(); ++i) {
          double Jv = 0;
          for (std::size_t k = 0; k < p; ++k) Jv += J[k][i] * dx[k + 1];
          const double rvv = 2 / kAccelerationStep * ((ahead[i] - r[i]) / kAccelerationStep - Jv);
          finite = finite && std::isfinite(rvv);
          for (std::size_t k = 0; k < p; ++k) rhs[k + 1] -= J[k][i] * rvv;
        }
        double aa = 0, vv = 0;
        if (finite) finite = DampedStep(e.A, rhs, lambda, at, bounds, {}, a, scale);
        for (std::size_t k = 1; finite && k <= p; ++k) {
          aa += metric(k) * a[k] * a[k];
          vv += metric(k) * dx[k] * dx[k];
        }
        if (!finite || 4 * aa > kMostAcceleration * kMostAcceleration * vv) {
          refuse();
          continue;
        }
        // Not where it would take a slot that must stay positive to 0
        // or below: the step without it was checked for that.
        bool crosses = false;
        for (std::size_t j = 0; j < p; ++j)
          crosses = crosses || (positive(j) && at[j] + dx[j + 1] + a[j + 1] / 2 <= 0);
        if (!crosses)
          for (std::size_t k = 1; k <= p; ++k) dx[k] += a[k] / 2;
      }
      bool finite = true;
      std::vector<double> trial = slots;
      for (std::size_t j = 0; j < p; ++j) {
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
        // Nielsen's rule on the gain ratio of the step as taken.
        SlotVector h(p + 1, 0.0);
        for (std::size_t j = 0; j < p; ++j) h[j + 1] = trial[free[j]] - at[j];
        const double predicted = PredictedReduction(e.A, e.g, h, p);
        const double t = predicted > 0 ? 2 * (S - St) / predicted - 1 : 1;
        lambda = std::max(plain ? lambda / 10 : lambda * std::max(1.0 / 3, 1 - t * t * t), kMinDamping);
        if (!plain) growth = 2;
        previous = S;
        S = St;
        slots = trial;
        std::swap(r, tried);
        taken = true;
        break;
      }
      refuse();
    }
    summary.sum = S;
    // No damping finds a lower sum: a minimum, as far as steps can tell.
    if (!taken) return end(SolverOutcome::kConverged);
    summary.iterations = summary.iterations + 1;
    if (S == 0) return end(SolverOutcome::kConverged);
    smallChange = HasConverged(S, previous, options.tolerance);
    if (plain && smallChange) return end(SolverOutcome::kConverged);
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
