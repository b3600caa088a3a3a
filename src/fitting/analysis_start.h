// Where an estimate lets the analysis start. The analysis takes its first
// difference steps as large as 1/8 of each slot (of ln(constant) in log
// mode), so started at the minimum it jumps away, and its convergence
// test may then stop it above where it would settle. The start chosen here
// is tried out first: the analysis is run on copies of its state, exactly
// as the command will run it, from a few candidate starts, and the one
// whose run ends lowest is kept:
//   - the minimum itself;
//   - the points where the analysis settles near the minimum: where its
//     step at the finest difference step (1/128 of the slot) leads back to
//     the same point, and where it ends when run far past its tolerance;
//   - starts whose first one to five steps lead exactly onto such a point
//     (landing there by the fifth step, the analysis has no step left to
//     take);
//   - where the analysis ends from none of these at the minimum: starts
//     spread over the constants' bounds;
//   - then the point where the best run settles when run on, with its leads.
// Each start is tried with texts of 8 significant digits and with the
// shortest texts that read back as it; of equal ends the shorter texts win.
#pragma once

#include <array>
#include <string>

#include "fitting/decay_curve_analyzer.h"
#include "fitting/model_estimation.h"
#include "fitting/solver.h"
#include "fitting/solver_state.h"
#include "fitting/stern_volmer_analyzer.h"

namespace morlan {

struct AnalysisStart {
  bool found = false;                             // false: no start from which the analysis ends
  std::array<std::string, kMaxParams + 1> texts;  // slots 1..ParamCount; empty for a fixed slot
  double sse = 0;                                 // the residual sum where the analysis from the texts ends
  bool stopped = false;                           // the callback stopped the choice: nothing found
};

// The bounds of each slot's constant (slots 1..3).
using SlotBounds = std::array<SearchBounds, kMaxParams + 1>;

// `analysis` holds what the analysis command hands over: data, model,
// log mode, iteration limit, tolerance and the slots' fixed flags. `panel`
// holds the values the panel hands over for the slots (the fixed slots
// keep them), `minimum` the constants of the lowest residual sum (not
// logarithms), `bounds` the bounds of the slots' constants. The
// analyzer's slots are left as `panel` sets them; its report and results
// are not touched (the runs are on copies of its state). A start is tried
// with the analysis's iteration limit, but 300 iterations at most, so that
// no limit makes the choice endless. `callback` is called once per
// iteration of every run (on the calling thread); anything but kContinue
// ends the choice with `stopped` and nothing found.
AnalysisStart ChooseAnalysisStart(SternVolmerFit& analysis, const ParamVector& panel,
                                  const ParamVector& minimum, const SlotBounds& bounds,
                                  const SolverCallback& callback = {});
AnalysisStart ChooseAnalysisStart(DecayCurveFit& analysis, const ParamVector& panel,
                                  const ParamVector& minimum, const SlotBounds& bounds,
                                  const SolverCallback& callback = {});

// `value` with `digits` significant digits (C locale, "." as the decimal
// point, an exponent where the general format takes one).
std::string SignificantText(double value, int digits);

// The shortest text of `minDigits` to 17 significant digits that reads
// back (LeadingNumber) as `value` (C locale, "." as the decimal point).
std::string RoundTripText(double value, int minDigits);

}  // namespace morlan
