// What the analysis commands hand an analyzer from the parameter panel:
// the initial constants of the model's parameter slots, their fixed flags
// and their positivity flags.
#pragma once

#include <cstdint>
#include <optional>

#include "core/worksheet.h"
#include "fitting/analyzer_base.h"

namespace morlan {

struct InitialParameters {
  std::int32_t count = 0;               // parameter slots in use
  double p1 = 0, p2 = 0, p3 = 0;        // initial constants; 0 for a slot the model does not use
  std::int32_t f1 = 0, f2 = 0, f3 = 0;  // 1: the slot is held fixed

  bool operator==(const InitialParameters&) const = default;
};

// The slots of ws.Model as the model catalogue lays them out for a
// decay-curve fit: each slot's panel value from ws.input, held fixed by
// FixKq2 or FixF where its check box applies. Nothing for models 5 and 9,
// which have no decay-curve form, or for a number outside 1..13.
std::optional<InitialParameters> DecayInitialParameters(const Worksheet& ws);

// The same for a Stern-Volmer fit, which also has models 5 and 9 (K
// alone) and lets FixKq2 hold kq2 in the three-constant models too.
std::optional<InitialParameters> SternVolmerInitialParameters(const Worksheet& ws);

// setInitialParameter, setFixation and setAboveZero(1, 1, 1), in this
// order. The analyzer's log mode must be set before.
void HandOver(AnalyzerBase& analyzer, const InitialParameters& p);

// The solver the settings' "Fitting method" names (Gauss-Newton for any
// value but 1).
SolverMethod SolverMethodOf(const Settings& settings);

}  // namespace morlan
