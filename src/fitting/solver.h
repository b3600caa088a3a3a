// What a solver is asked and what it answers: its options, the one
// callback through which it reports progress and is stopped, and the
// summary it returns, with one outcome per reason a run ends.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "fitting/fit_problem.h"

namespace morlan {

enum class SolverMethod {
  kGaussNewton,         // the full step, as the analyzers have always run
  kLevenbergMarquardt,  // the damped step: a trial that does not lower S is not taken
};

struct SolverOptions {
  SolverMethod method = SolverMethod::kGaussNewton;
  double iterationLimit = 100;
  double tolerance = 0.0001;  // on |1 - S / S_prev|
  // The number of the first iteration (0 for a fit). Gauss-Newton: with
  // it equal to iterationLimit the run is the one step a fit takes at that
  // iteration, for tools that follow a fit's path.
  double firstIteration = 0;
  // Also call the callback after every pass of evaluations (kPass), not
  // only once per iteration: for a model slow enough to keep a window
  // waiting within an iteration.
  bool passEvents = false;
  // Levenberg-Marquardt only: the plain Marquardt iteration (D the
  // diagonal of JᵀJ, λ tenfold down after a step taken and up after one
  // refused, converged on the test on S alone), which the raw-decay fits
  // run with their tight tolerance; by default the safeguards a fit from
  // the panel's values needs (levenberg_marquardt.h).
  bool plainDamping = false;
};

struct SolverProgress {
  enum class Kind { kIteration, kPass };
  Kind kind = Kind::kIteration;
  double iteration = 0;  // completed iterations, counted from firstIteration
  double limit = 0;      // the options' iterationLimit
  double sum = 0;        // the residual sum of the iteration's evaluation
  std::span<const double> values;
};

enum class SolverCommand {
  kContinue,
  kStop,       // the user asked to stop
  kTimeLimit,  // the caller's time is up
};

// Called on the calling thread once per completed iteration (and after
// every pass with passEvents). A command other than kContinue ends the run
// after that iteration, unless the iteration limit ends it there anyway;
// one given at a pass takes effect at the end of its iteration. An empty
// callback runs to the end.
using SolverCallback = std::function<SolverCommand(const SolverProgress&)>;

enum class SolverOutcome {
  kConverged,           // the relative change of S fell below the tolerance (or S = 0)
  kIterationLimit,      // the iteration count exceeded the limit
  kReducedSolve,        // converged, but some step came from a reduced system
  kSingularSystem,      // the normal equations could not be solved, not even reduced
  kResidualNotFinite,   // the residual sum is not a finite number
  kStepNotFinite,       // a step of a free slot is not a finite number
  kParameterNotFinite,  // a slot grew beyond the range of numbers
  kStopped,             // the callback said kStop
  kTimeLimit,           // the callback said kTimeLimit
};

struct SolverSummary {
  SolverOutcome outcome = SolverOutcome::kConverged;
  // Some step on the way came from a reduced system (also where the run
  // then ended for another reason).
  bool reducedSolve = false;
  double iterations = 0;       // completed iterations, counted from firstIteration
  std::vector<double> values;  // where the run ended; after a fault the last slots with a finite S
  double initialSum = 0;       // S at the start
  // S of the last evaluation: at `values` for the damped solver and for a
  // converged Gauss-Newton run; after any other Gauss-Newton ending at
  // the start of its last iteration.
  double sum = 0;
};

// The convergence test between the residual sums of this and the previous
// iteration: |1 - S / S_prev| strictly below the tolerance, or S = 0 (an
// exact fit).
bool HasConverged(double S, double S_prev, double tolerance);

// The outcomes in which the fit failed: a system that could not be
// solved, or a value that could not be computed.
bool SolverFailed(SolverOutcome outcome);

// Runs options.method (gauss_newton.h, levenberg_marquardt.h).
SolverSummary RunSolver(const FitProblem& problem, const SolverOptions& options,
                        const SolverCallback& callback = {});

}  // namespace morlan
