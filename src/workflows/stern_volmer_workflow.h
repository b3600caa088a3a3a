// The Stern-Volmer commands: "Stern-Volmer Analysis" fits the selected
// model's relation for I0/I against the total quencher concentration and
// records the result; "Calc Stern-Volmer with Input param." evaluates the
// relation with the parameter panel's constants.
#pragma once

#include "core/platform.h"
#include "core/worksheet.h"
#include "fitting/analyzer_base.h"
#include "fitting/stern_volmer_analyzer.h"
#include "workflows/session.h"

namespace morlan {

// Reads kq1, kq2, K, s and Cp from the panel into ws.input; refuses a Cp
// not above 0 with "Please Input Cp value above zero." (the five values
// stay stored); then reads F, the iteration limit (an integer) and the
// tolerance, and hands the analyzer the model's initial parameters, fixed
// flags and positivity flags (SternVolmerInitialParameters; nothing for a
// model outside 1..13). The analyzer's log mode must be set before.
bool GetParameterforSternVolmer(Worksheet& ws, AnalyzerBase& analyzer, MessageBox& messages);

// The unquenched lifetime of column 1, Σ A(k) Tau(k) / Σ A(k) (s).
double AmplitudeWeightedLifetime(const DataColumn& column);

// What both commands hand the analyzer after the panel was read: the
// ratios Φ(1)/Φ(c) with their scales (QtotalMax, PhiRatioMax), the model,
// limit, tolerance, τ0, Cp and the data points. Refuses column 1
// amplitudes that add up to zero; a value that is not a finite number
// shows a message (Failed).
CommandStatus HandOverSternVolmerData(Session& s, SternVolmerFit& analyzer);

// (Session refuses it while another run is busy.) The analysis places the analyzer
// window (5000, 7000, 4250, 3200), reads the sheet ("You must input
// intensity data." on failure) and the panel, refuses column 1 amplitudes
// that add up to zero, hands over the ratios Φ(1)/Φ(c) against Qtotal and
// τ0, runs GAUSSNEWTON, draws the Stern-Volmer plot (Graph2), fills
// SpreadSheet2, stores the result row "SV" at ResultCursor, advances and
// marks the cursor and shows the analyzer window. Without a concentration
// above 0 the plot and table get the scale of 1 mol dm-3. A value that is
// not a finite number ends the command with a message before anything is
// drawn or stored (Failed).
CommandStatus RunSternVolmerAnalysis(Session& s);

// The calculation: as the analysis, but with status 1 and iteration count
// 0 handed over instead of a fit, Graph2 at (5000, 1000), the report of
// ShowResult, and no result row; the analyzer keeps its log mode. A
// relation that cannot be evaluated at a data point ends the command with
// a message (Failed).
CommandStatus RunCalcSternVolmer(Session& s);

}  // namespace morlan
