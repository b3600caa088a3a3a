#include "fitting/solver_state.h"

namespace morlan {

const char kSolverFailureMessage[] =
    "Gauss-Newton法でエラーが起こりました\r\n初期値を変えて実行してみてください";
const char kResidualFaultMessage[] =
    "Gauss-Newton: the model cannot be evaluated with these parameters "
    "(the residual sum of squares is not a finite number).\r\n"
    "Please try other initial values.";
const char kStepFaultMessage[] =
    "Gauss-Newton: the step of a parameter is not a finite number.\r\n"
    "Please try other initial values.";
const char kParameterFaultMessage[] =
    "Gauss-Newton: a parameter has grown beyond the range of numbers.\r\n"
    "Please try other initial values.";

FitProblem StateSlots(const GaussNewtonState& state, std::size_t points, double pointCost) {
  FitProblem problem;
  problem.points = points;
  problem.pointCost = pointCost;
  problem.logMode = state.LogMode;
  const std::int32_t n = state.UsedParams();
  problem.params.reserve(static_cast<std::size_t>(n));
  for (std::int32_t k = 1; k <= n; ++k)
    problem.params.push_back({state.Param[k], state.Fixed[k] == 1, state.AboveZero[k] == 1});
  return problem;
}

SolverOptions StateOptions(const GaussNewtonState& state, SolverMethod method) {
  SolverOptions options;
  options.method = method;
  options.iterationLimit = state.IterationLimit;
  options.tolerance = state.Tolerance;
  return options;
}

void ApplySummary(GaussNewtonState& state, const SolverSummary& summary) {
  const std::int32_t n = state.UsedParams();
  for (std::int32_t k = 1; k <= n && static_cast<std::size_t>(k) <= summary.values.size(); ++k)
    state.Param[k] = summary.values[static_cast<std::size_t>(k - 1)];
  state.exenum = summary.iterations;
  state.Status = StatusOf(summary);
}

std::int32_t StatusOf(const SolverSummary& summary) {
  if (summary.outcome == SolverOutcome::kIterationLimit) return kStatusLimitExceeded;
  if (summary.reducedSolve || SolverFailed(summary.outcome)) return kStatusReducedSolve;
  return kStatusNormal;
}

std::string SolverMessage(SolverOutcome outcome) {
  switch (outcome) {
    case SolverOutcome::kSingularSystem:
      return kSolverFailureMessage;
    case SolverOutcome::kResidualNotFinite:
      return kResidualFaultMessage;
    case SolverOutcome::kStepNotFinite:
      return kStepFaultMessage;
    case SolverOutcome::kParameterNotFinite:
      return kParameterFaultMessage;
    default:
      return {};
  }
}

}  // namespace morlan
