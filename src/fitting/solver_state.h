// The solver state an analyzer keeps (its slots 1..3 and their flags,
// the iteration limit and tolerance, the count and Status of its last
// run), the messages a run's failure shows, and the way between that
// state and a fit problem's run.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "fitting/fit_problem.h"
#include "fitting/solver.h"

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

// The message of a failed solve (joined by CR LF).
extern const char kSolverFailureMessage[];
// Messages of a value that cannot be computed; each asks for other
// initial values.
extern const char kResidualFaultMessage[];
extern const char kStepFaultMessage[];
extern const char kParameterFaultMessage[];

// An analyzer's residuals over its slot vector (slots as state.Param
// holds them), for points [begin, end) into out.
using ParamResiduals =
    std::function<void(const ParamVector& slots, std::size_t begin, std::size_t end, double* out)>;

// Slots 1..UsedParams() of `state` as a problem over `points` residuals,
// without its residuals. `pointCost` as FitProblem::pointCost.
FitProblem StateSlots(const GaussNewtonState& state, std::size_t points,
                      double pointCost = kDefaultPointCost);

// StateSlots with the residuals of `residuals` (callable as a
// ParamResiduals), which see the other slots of Param as `state` holds
// them. A template, so that a residual call goes through one function
// object, not two: a small fit makes thousands a second.
template <class Residuals>
FitProblem StateProblem(const GaussNewtonState& state, std::size_t points, Residuals residuals,
                        double pointCost = kDefaultPointCost) {
  FitProblem problem = StateSlots(state, points, pointCost);
  problem.residuals = [base = state.Param, n = state.UsedParams(), residuals = std::move(residuals)](
                          std::span<const double> values, std::size_t begin, std::size_t end, double* out) {
    ParamVector p = base;
    for (std::int32_t k = 1; k <= n; ++k) p[k] = values[static_cast<std::size_t>(k - 1)];
    residuals(std::as_const(p), begin, end, out);
  };
  return problem;
}
// The state's iteration limit and tolerance as options of `method`.
SolverOptions StateOptions(const GaussNewtonState& state, SolverMethod method = SolverMethod::kGaussNewton);
// Writes a run's end into `state`: the slots, exenum and Status.
void ApplySummary(GaussNewtonState& state, const SolverSummary& summary);
// Status 1, 2 or 3 of a run: 2 at the iteration limit, 3 after a reduced
// solve or a failure, 1 otherwise (converged or stopped).
std::int32_t StatusOf(const SolverSummary& summary);
// The message an analyzer shows for the way a run ended; empty where it
// shows none.
std::string SolverMessage(SolverOutcome outcome);

}  // namespace morlan
