#include "fitting/solver.h"

#include <cmath>

#include "fitting/gauss_newton.h"
#include "fitting/levenberg_marquardt.h"

namespace morlan {

bool HasConverged(double S, double S_prev, double tolerance) {
  if (S == 0) return true;
  return std::fabs(1 - S / S_prev) < tolerance;
}

bool SolverFailed(SolverOutcome outcome) {
  switch (outcome) {
    case SolverOutcome::kSingularSystem:
    case SolverOutcome::kResidualNotFinite:
    case SolverOutcome::kStepNotFinite:
    case SolverOutcome::kParameterNotFinite:
      return true;
    default:
      return false;
  }
}

SolverSummary RunSolver(const FitProblem& problem, const SolverOptions& options,
                        const SolverCallback& callback) {
  if (options.method == SolverMethod::kLevenbergMarquardt)
    return RunLevenbergMarquardt(problem, options, callback);
  return RunGaussNewton(problem, options, callback);
}

}  // namespace morlan
