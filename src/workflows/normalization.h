// "Normalization": reads the sheet with ReadDecayData, scales each data
// column's amplitudes to sum 1 (written back into the sheet as "#.###"),
// rebuilds every column's decay curve, fills the experimental table
// (SpreadSheet1) and draws the decay curves (Graph1). Sets Normalized,
// which the decay-curve commands require.
#pragma once

#include <string>

#include "workflows/session.h"

namespace morlan {

// (Session refuses it while another run is busy.) Once the
// reader has run, a failure leaves Normalized false, the sheet and the
// windows unchanged and the records as the reader left them: Refused when
// the reader fails (its messages, then "Please input value(s) in blank
// cell(s)."), for a fitting-region level not strictly between 0 and 1 and
// for a column whose amplitudes add up to zero (a message naming it);
// Failed, with a message, when a sum or a scaled amplitude is not a finite
// number.
CommandStatus RunNormalization(Session& s);

// What Normalization adds to the main window's status line: one line
// "Column N has a negative amplitude." for each data column read with a
// negative amplitude (accepted, but seldom meant), joined by line feeds.
std::string NegativeAmplitudeNotes(const Worksheet& ws);
inline constexpr char kNegativeAmplitudeNote[] = " has a negative amplitude.";

}  // namespace morlan
