// "Estimate Initial Parameters": starting constants for the selected
// model from the sheet's data, written into the parameter fields as texts
// the user sees and may change before running the analysis they prepare.
#pragma once

#include <string>

#include "core/model_catalogue.h"
#include "fitting/model_estimation.h"
#include "workflows/session.h"

namespace morlan {

// Reads the sheet and the panel into `fit` as the Stern-Volmer analysis
// does, in log mode 1, refusing with its messages, and gives the ratios
// I0/I with τ0 for the seeds.
CommandStatus ReadForSternVolmer(Session& s, SternVolmerFit& fit, QuenchingRatios& ratios);

// Reads the panel into `fit` as the decay-curve analysis does (the sheet
// must be normalized), in log mode 1, refusing with its messages; false
// when it refuses.
bool ReadForDecay(Session& s, DecayCurveFit& fit);

// An estimated constant with eight significant digits (C locale, "." as
// the decimal point): what a field receives where no start tried out lets
// the analysis end (ChooseAnalysisStart).
std::string EstimateText(double value);

// The data the menu command estimates from: the decay curves once the
// sheet is normalized and the model has a decay-curve form, else the
// Stern-Volmer data.
AnalysisMethod EstimateMethod(const Worksheet& ws);

// The status-bar line after an estimate: "Initial values estimated for
// model N from the Stern-Volmer data." (or "... from the decay curves.").
std::string EstimateStatusLine(int model, AnalysisMethod method);

// The status-bar line after an estimate that was stopped.
inline constexpr char kEstimateStoppedLine[] = "The estimate was stopped; the fields are as they were.";

// (Session refuses it while another run is busy.) Reads the sheet and the
// panel as the analysis of `method` does, refusing with the same
// messages ("You must input intensity data.", "Please Input Cp value above
// zero.", "Please Normalize the data.", a model without a decay-curve
// form), then estimates on a fit of its own (the session's analyzers,
// their reports and the result table stay as they are) and writes into
// the fields of the slots that are not held fixed the start from which the
// analysis, as the panel and the session's log mode will run it, ends
// lowest (ChooseAnalysisStart; the texts read back as the start tried). A
// model that cannot be evaluated anywhere in the search shows a message
// (Failed). The estimate's own iteration counts are bounded, whatever the
// panel's Iteration; once per iteration and between its stages it lets
// pending events run and reports to Session::estimateProgress, and STOP
// (Session::cmdStopEstimate_Click) ends it there: nothing is written, the
// status line is kEstimateStoppedLine, and it returns Refused.
CommandStatus RunEstimateInitialParameters(Session& s, AnalysisMethod method);

}  // namespace morlan
