// "Global Analysis of Raw Decays": the panel's model fitted to the raw
// decays of every concentration at once (fitting/global_decay_fit.h),
// with the panel's probe concentration, its constants as starts and its
// fix boxes holding them.
#pragma once

#include <optional>
#include <string>

#include "core/worksheet.h"
#include "fitting/fit_uncertainty.h"
#include "fitting/global_decay_fit.h"
#include "fitting/raw_decay_comparison.h"
#include "plotting/figure.h"
#include "workflows/raw_decays.h"

namespace morlan {

class Session;
enum class CommandStatus;

inline constexpr char kNoRawDecaysMessage[] = "There are no raw decays to fit.";
inline constexpr char kGlobalFitStoppedMessage[] = "The global fit was stopped: no result row was written.";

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

// "Global Analysis of Raw Decays" (the Session refuses it while another
// run is busy; the menu command is enabled while the session has raw
// decays): the request's refusal, or the fit's, shown and Refused; then
// the panel's model fitted to all the decays, pending events processed and
// globalFitProgress called on each iteration, STOP ending it after its
// iteration. A fit that ends (converged or at its iteration limit) writes
// its "Raw" row (GlobalFitResultRecord) at the cursor; a stopped one
// writes none and says so; one that could not be evaluated writes none
// and is Failed. Either way the fit, its report and figure go to
// Session::rawAnalyses, and the status line names the fit.
CommandStatus RunGlobalAnalysis(Session& s);

// The comparison window's source "Raw decays": the session's models to
// compare that have a decay law (RawCandidates), each fitted to all the
// decays with every constant free (CompareRawDecays), ranked by AICc on
// the deviance. Refused with kNoRawDecaysMessage, the request's refusal or
// kNoModelsToCompareMessage; progress and STOP as "Compare Models" has
// them (comparisonProgress, cmdStopComparison_Click), pending events also
// processed on every iteration of each fit. The result goes to
// Session::rawAnalyses.
CommandStatus RunRawComparison(Session& s);

// "Use this model" on row `row` of the last raw comparison: its model
// chosen and its constants written into the fields of the decay slots.
void UseRawComparedModel(Session& s, std::size_t row);

// The result row of a global fit: method "Raw", the model, its constants
// where the decay law's slots store them, Se the total deviance, R2 none
// (NaN: the column stays empty), the verdict "OK" (converged) or "not
// satisfied" (iteration limit), and r from K and the panel's s where the
// model has one.
ResultRecord GlobalFitResultRecord(const Worksheet& ws, const GlobalDecayResult& result);

// The fit's statistics as the result table's tooltips and marks read
// them: N, P, the deviance as S, AICc, each constant with its standard
// error and 95 % interval, the warnings; and what each parameter is
// stored as.
FitStatistics GlobalFitStatistics(const GlobalDecayResult& result);
std::vector<ModelConstant> GlobalFitConstants(const GlobalDecayResult& result);

// The figure of a global fit: per curve, in order of concentration, its
// counts over the fitted channels (log10, zero counts left out) as
// markers, the fit as its curve and the weighted residuals.
Figure GlobalFitFigure(const GlobalDecayInput& input, const GlobalDecayResult& result);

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
