// "Global Analysis of Raw Decays": the panel's model fitted to the raw
// decays of every concentration at once (fitting/global_decay_fit.h),
// with the panel's probe concentration, its constants as starts and its
// fix boxes holding them.
#pragma once

#include <optional>
#include <string>

#include "core/worksheet.h"
#include "fitting/global_decay_fit.h"
#include "fitting/raw_decay_comparison.h"
#include "workflows/raw_decays.h"

namespace morlan {

inline constexpr char kNoRawDecaysMessage[] = "There are no raw decays to fit.";

// The fit's input from the session: the decays with their responses,
// channel width, repetition rate, number of exponentials and fit range,
// the model (Model), Cp and the constants' fields of the panel, read by
// the leading-number rule, and the decay-curve fix boxes. A refusal in
// words when the decays cannot be fitted together.
struct GlobalFitRequest {
  std::optional<std::string> refusal;
  GlobalDecayInput input;
};
GlobalFitRequest GlobalFitRequestOf(const Worksheet& ws, const RawDecays& raw);

// The fit's report, one line each: the model, the constants with their
// standard errors and 95 % intervals, the shared lifetimes and fractions,
// each curve, the totals and the warnings ("warning: ...").
std::string GlobalFitReport(const GlobalDecayResult& result);

// The fit as JSON: {"model", "constants", "stderr", "ci95", "lifetimes",
// "stderr_lifetimes", "fractions", "curves": [...], "deviance", "n", "p",
// "aicc", "warnings"}, constants named as the result columns name them.
std::string GlobalFitJsonText(const GlobalDecayResult& result);

// The comparison on the raw decays, a line per model (ΔAICc, weight,
// deviance/dof, constants) and one per likelihood-ratio test.
std::string RawComparisonText(const RawDecayComparison& comparison);

// The same as JSON: {"analysis": "raw", "models": [{"model", "constants",
// "stderr", "deviance", "n", "p", "aicc", "delta_aicc", "weight",
// "warnings", "undetermined", "indistinct"}], "nested": [{"smaller",
// "larger", "statistic", "df", "p"}], "stopped"}.
std::string RawComparisonJsonText(const RawDecayComparison& comparison);

}  // namespace morlan
