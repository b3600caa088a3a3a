// The decay-curve commands: "Decay Curve Analysis" fits the selected
// model to the decay curves of all data columns and records the result;
// "Calc Decay Curve with input param." draws and tabulates the curves the
// parameter panel gives. Both need a prior Normalization.
#pragma once

#include "core/platform.h"
#include "core/worksheet.h"
#include "fitting/analyzer_base.h"
#include "workflows/session.h"

namespace morlan {

// Reads the panel into ws.input (kq1, kq2, K, the iteration limit as an
// integer, the tolerance, Cp, F, s, in this order) and hands the analyzer
// the model's initial parameters, fixed flags and positivity flags
// (DecayInitialParameters). Models 5 and 9 are refused with their
// message and nothing handed over. The analyzer's log mode must be set
// before.
bool GetParameterforDecayCurve(Worksheet& ws, AnalyzerBase& analyzer, MessageBox& messages);

// What the analysis hands the analyzer after the panel was read: the
// model, the iteration limit, the tolerance and Cp.
void HandOverDecayControls(const Worksheet& ws, AnalyzerBase& analyzer);

// Every command on the decay curves needs a Normalization: before it,
// shows "Please Normalize the data." and returns true.
bool RefusedUnlessNormalized(Session& s);

// (Session refuses it while another run is busy.) The analysis: refused
// before Normalization ("Please Normalize the data.") and for models 5 and 9. Otherwise places
// the analyzer window (5000, 7000, 4250, 3200), runs GAUSSNEWTON with
// "Decay Curve Analysis" disabled, draws Graph1 and Graph2, fills
// SpreadSheet2 ("Decay Curve (Fitting)"), stores the result row "Decay"
// at ResultCursor, advances and marks the cursor and shows the analyzer
// window. A result that is not a finite number ends the command with a
// message before anything is drawn or stored (Failed).
CommandStatus RunDecayCurveAnalysis(Session& s);

// The calculation: refused before Normalization; shows the
// analyzer window, then refuses models 5 and 9; tabulates
// ("Decay Curve (Calculation)") and draws the curves of the panel's
// constants and writes their report. No result row; the analyzer keeps
// its log mode. A model that cannot be evaluated at a data point ends the
// command with a message (Failed).
CommandStatus RunCalcDecayCurve(Session& s);

}  // namespace morlan
