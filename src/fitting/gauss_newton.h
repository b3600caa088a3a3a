// The Gauss-Newton least-squares iteration both analyzers run.
//
// The iteration sees the model only through the residuals (model value
// minus observed value) of its data points, which the analyzer visits in
// its own order. Each step is a forward-difference Jacobian with a step
// that shrinks over the first iterations, the normal equations solved by
// GaussianElimination, and the full step taken, guarded three ways: fixed
// parameters stay, a parameter that must stay positive is halved instead
// of stepped to zero or below, and one that runs off to an extreme value
// is pulled back by a power of ten.
//
// The run ends when the relative change of the residual sum of squares
// falls below the tolerance, when the iteration limit is exceeded, when
// the user asks to stop, when the normal equations cannot be solved, or
// when a value cannot be computed (a residual sum, a step or a parameter
// that is not a finite number). An exact fit (a residual sum of 0, after
// which the next relative change would divide by 0) counts as converged.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/platform.h"
#include "fitting/gaussian_elimination.h"
#include "fitting/parallel_passes.h"

namespace morlan {

inline constexpr int kMaxParams = 3;
using ParamVector = std::array<double, kMaxParams + 1>;  // slots 1..3; 0 unused
using ParamFlags = std::array<std::int32_t, kMaxParams + 1>;

// Status after a run.
inline constexpr std::int32_t kStatusNormal = 1;         // converged or stopped
inline constexpr std::int32_t kStatusLimitExceeded = 2;  // iteration limit exceeded
inline constexpr std::int32_t kStatusReducedSolve = 3;   // reduced solve, failed solve or fault

// The solver state an analyzer owns; its setters fill it before a run.
struct GaussNewtonState {
  ParamVector Param{};          // natural logarithms in log mode 1
  std::int32_t ParamCount = 0;  // parameters in use, 1..3
  ParamFlags Fixed{};           // 1: not changed by the update
  ParamFlags AboveZero{};       // 1: must stay positive
  std::int32_t LogMode = 0;     // 0 values as they are, 1 natural logarithms
  double IterationLimit = 100;
  double Tolerance = 0.0001;
  double exenum = 0;  // completed iterations, a whole number
  std::int32_t Status = 0;

  // ParamCount within 0..3, the slots that exist.
  std::int32_t UsedParams() const { return std::clamp(ParamCount, 0, kMaxParams); }
};

// What the run needs of the analyzer window besides the report and OK.
struct GaussNewtonWindow {
  ProgressBar& progress;
  EventPump& pump;
  MessageBox& messages;
  // The STOP button's flag (true = -1), read at the end of every
  // iteration; null where the window has no STOP button.
  const std::int16_t* stopRequested = nullptr;
};

// The message of a failed solve (joined by CR LF).
extern const char kSolverFailureMessage[];
// Messages of a value that cannot be computed; each asks for other
// initial values.
extern const char kResidualFaultMessage[];
extern const char kStepFaultMessage[];
extern const char kParameterFaultMessage[];

// Difference step of a parameter in the iteration numbered `exenum`
// (0 for the first): the value (1 when it is 0) divided by 8, 16, 32, 64
// and from the fifth iteration on by 128.
double DifferenceStep(double param, double exenum);

// The convergence test between the residual sums of this and the previous
// iteration: |1 - S / S_prev| strictly below the tolerance, or S = 0 (an
// exact fit).
bool HasConverged(double S, double S_prev, double tolerance);

// Applies the step dx to slots 1..count: a fixed slot keeps its value, a
// positive-only slot that the step would take to 0 or below is halved,
// every other slot gets the full step; then every slot, fixed ones
// included, goes through LimitRange.
void UpdateParameters(GaussNewtonState& state, const NormalVector& dx);

// Pulls an extreme value back by a power of ten. Log mode 0: beyond
// +-1e25 into the decade 1e24..1e25, sign kept. Log mode 1: above 50 to
// about 10; below -50 by 10^(floor(4 (log10 |p| - 1)) / 4). Other modes
// leave the value alone.
double LimitRange(double param, std::int32_t logMode);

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
  double At(std::size_t point) const { return values_[std::min(point, values_.size() - 1)]; }
  std::size_t Settled() const { return values_.size() - 1; }

 private:
  std::vector<double> values_{0.0};
};

// The data points of a fit as the iteration sees them.
//   std::size_t Count() const: the number of points.
//   void Residuals(const ParamVector& param, std::size_t begin,
//                  std::size_t end, double* out) const:
//     out[i - begin] = the residual of point i at the slots `param` (as
//     state.Param holds them) for i in [begin, end); called from several
//     threads at once for disjoint ranges, so it reads nothing that a
//     call changes.
// `between` (may be empty) runs on the calling thread after each pass:
// decay model 10 lets pending events be processed there.
template <class Points>
concept FitPoints = requires(const Points& p, const ParamVector& param, double* out) {
  { p.Count() } -> std::convertible_to<std::size_t>;
  p.Residuals(param, std::size_t{0}, std::size_t{0}, out);
};

// Runs the iteration on `state` over the residuals of `points`.
//
// Every iteration evaluates the residuals of all points at the current
// parameters, takes the residual sum and tests convergence; only when it
// goes on does it evaluate one pass per difference step and accumulate
// the normal equations point by point in the fixed order. The passes run
// on several threads where they are large enough; the sums are taken on
// this thread, so the result has the same bits for any thread count, and
// the same bits as evaluating each point with its steps in turn.
//
// Sets exenum, Status and Param; lets the window process pending events
// once per iteration and advances the progress bar, whose range it sets
// to 0..IterationLimit + 1. A failed solve or a value that cannot be
// computed shows a message and sets Status 3; the parameters are then
// the last ones at which the residual sum was a finite number.
//
// `firstIteration` numbers the first iteration (0 for a fit): with it and
// IterationLimit equal, the run is the one step a fit takes at that
// iteration, for tools that follow a fit's path.
template <FitPoints Points>
void RunGaussNewton(GaussNewtonState& state, const Points& points, const GaussNewtonWindow& window,
                    const std::function<void()>& between = {}, double firstIteration = 0) {
  const std::int32_t n = state.UsedParams();
  const std::size_t count = points.Count();
  state.exenum = firstIteration;
  double S = 1.0;  // what the first convergence test compares with
  window.progress.SetRange(0, state.IterationLimit + 1);
  state.Status = kStatusNormal;

  NormalMatrix N{};
  NormalVector g{};
  NormalVector h{};
  std::vector<double> r0(count);
  std::array<std::vector<double>, kMaxParams + 1> stepped;
  std::array<SlotDrift, kMaxParams + 1> drift;
  // The parameters at the start of this and of the previous iteration: a
  // run that meets a value it cannot compute ends at the last of them
  // whose residual sum was a finite number.
  ParamVector start = state.Param;
  ParamVector previousStart = state.Param;

  const auto fault = [&](const ParamVector& keep, const char* message) {
    state.Param = keep;
    window.messages.Show(message);
    state.Status = kStatusReducedSolve;
  };
  // Evaluates into `out` the pass whose slots before point i are
  // slotsAt(i); they change only over the first points, where the slots
  // drift, and those points are evaluated one by one.
  const auto pass = [&](std::vector<double>& out, auto&& slotsAt) {
    std::size_t drifting = 0;
    for (std::int32_t k = 1; k <= n; ++k) drifting = std::max(drifting, drift[k].Settled());
    drifting = std::min(drifting, count);
    for (std::size_t i = 0; i < drifting; ++i) points.Residuals(slotsAt(i), i, i + 1, out.data() + i);
    const ParamVector settled = slotsAt(drifting);
    auto evaluate = [&](std::size_t begin, std::size_t end) {
      points.Residuals(settled, drifting + begin, drifting + end, out.data() + drifting + begin);
    };
    EvaluatePass(count - drifting, evaluate, between);
  };

  for (;;) {
    const double S_prev = S;
    S = 0;
    ClearArray(N, n);
    ClearArray(g, n);
    previousStart = start;
    start = state.Param;
    for (std::int32_t k = 1; k <= n; ++k) {
      h[k] = DifferenceStep(state.Param[k], state.exenum);
      drift[k].Assign(state.Param[k], h[k], count);
    }
    const auto slotsBefore = [&](std::size_t i) {
      ParamVector p = state.Param;
      for (std::int32_t k = 1; k <= n; ++k) p[k] = drift[k].At(i);
      return p;
    };

    pass(r0, slotsBefore);
    for (std::size_t i = 0; i < count; ++i) S = S + r0[i] * r0[i];
    // Where the slots stand after every point has moved them and back.
    const ParamVector afterPass = slotsBefore(count);

    if (!std::isfinite(S)) {
      fault(previousStart, kResidualFaultMessage);
      return;
    }
    if (HasConverged(S, S_prev, state.Tolerance)) {
      state.Param = afterPass;
      return;
    }

    for (std::int32_t k = 1; k <= n; ++k) {
      stepped[k].resize(count);
      // Point i's step of slot k: the slots before k already put back for
      // point i, slot k moved by h, the slots after k as before point i.
      pass(stepped[k], [&](std::size_t i) {
        ParamVector p = slotsBefore(i);
        for (std::int32_t l = 1; l < k; ++l) p[l] = drift[l].At(i + 1);
        p[k] = p[k] + h[k];
        return p;
      });
    }
    NormalVector J{};
    for (std::size_t i = 0; i < count; ++i) {
      for (std::int32_t k = 1; k <= n; ++k) J[k] = (stepped[k][i] - r0[i]) / h[k];
      for (std::int32_t k = 1; k <= n; ++k)
        for (std::int32_t l = 1; l <= n; ++l) N[k][l] = N[k][l] + J[k] * J[l];
      for (std::int32_t k = 1; k <= n; ++k) g[k] = g[k] - r0[i] * J[k];
    }
    state.Param = afterPass;

    std::int32_t ret = GaussianElimination(N, g, n);
    if (ret > 1) {
      state.Status = kStatusReducedSolve;
      ret = GaussianElimination(N, g, ret - 1);
      if (ret > 0) {
        window.messages.Show(kSolverFailureMessage);
        return;
      }
    }
    // g now holds the step; entries the solve did not reach are used as
    // the elimination left them.
    for (std::int32_t k = 1; k <= n; ++k) {
      if (state.Fixed[k] != 1 && !std::isfinite(g[k])) {
        fault(start, kStepFaultMessage);
        return;
      }
    }
    UpdateParameters(state, g);
    for (std::int32_t k = 1; k <= n; ++k) {
      if (!std::isfinite(state.Param[k])) {
        fault(start, kParameterFaultMessage);
        return;
      }
    }

    state.exenum = state.exenum + 1;
    window.pump.ProcessPendingEvents();
    if (state.exenum > state.IterationLimit) {
      state.Status = kStatusLimitExceeded;
      return;
    }
    window.progress.SetValue(state.exenum);
    if (window.stopRequested != nullptr && *window.stopRequested != 0) return;
  }
}

}  // namespace morlan
