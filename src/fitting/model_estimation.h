// Starting constants of a model from the data alone: a coarse search over
// the logarithms of the model's constants within physical bounds, seeded
// with what the data show directly, refined by the shared Gauss-Newton
// iteration from the best few points of the search.
#pragma once

#include <cstdint>
#include <vector>

#include "fitting/decay_curve_analyzer.h"
#include "fitting/solver.h"
#include "fitting/solver_state.h"
#include "fitting/stern_volmer_analyzer.h"

namespace morlan {

// The quenching as a ratio against the total quencher concentration, for
// the seeds: I0/I (Stern-Volmer) or τ0/τ of the mean lifetimes (decay
// curves), with the unquenched lifetime τ0 (s).
struct QuenchingRatios {
  std::vector<double> x;  // M
  std::vector<double> y;  // ratio, 1 at x = 0
  double tau0 = 0;
};

// The mean lifetime Σ A τ / Σ A of each column 1..count, as the ratio τ0/τ
// against Qtotal; the amplitude-weighted lifetime of column 1 is τ0.
QuenchingRatios LifetimeRatios(const Worksheet& ws);

struct ConstantEstimate {
  bool found = false;       // false: no constants at which the residuals are numbers
  ParamVector constants{};  // slots 1..ParamCount in their own units (not logarithms)
  double sse = 0;           // the residual sum of squares there
  // How the search ended: 1 at a minimum, 2 when its last iteration still
  // lowered the sum at its limit (as the analyzers' Status).
  std::int32_t status = 1;
  bool stopped = false;  // the callback stopped the search; nothing found then
};

// Bounds of the search for a slot typed into `field`, in the slot's units:
// K 1e-2..1e6 M-1, F 1e-3..1e3, rate constants 1e3..1e12.
struct SearchBounds {
  double low, high;
};
SearchBounds BoundsOf(PanelField field);

// The analyzer must hold its data, model, probe concentration (and τ0),
// the slot count and the fixed flags, and the fixed slots' values (in its
// log mode). Returns the constants with the lowest residual sum found;
// fixed slots keep their values. The analyzer is left exactly as it was.
// The search's iteration counts are its own, whatever the analyzer's
// limit. `callback` is asked on the calling thread between the search's
// stages and once per iteration of its refinement (a pass in
// SolverProgress for a stage); anything but kContinue ends the search
// there with `stopped` and nothing found.
ConstantEstimate EstimateConstants(SternVolmerFit& analyzer, const QuenchingRatios& ratios,
                                   const SolverCallback& callback = {});
ConstantEstimate EstimateConstants(DecayCurveFit& analyzer, const QuenchingRatios& ratios,
                                   const SolverCallback& callback = {});

// The residual sum of the analyzer's fitted points at its current slots.
double ResidualSum(const SternVolmerFit& analyzer);
double ResidualSum(const DecayCurveFit& analyzer);

}  // namespace morlan
