// The fit-quality measures both analyzers report, with defined values
// where the plain formulas have none. A model that cannot be evaluated
// leaves them without a value (NaN), never a number that looks like one.
#pragma once

namespace morlan {

// R2 = 1 - SSres / SStot over `points` data points. Without a spread of
// the observed values the quotient has no value, and R2 is defined as:
//   no points                      -> 0
//   SStot = 0 and SSres = 0        -> 1 (the model meets every point)
//   SStot = 0 and SSres > 0        -> 0
//   SSres or SStot not finite      -> NaN (the model cannot be evaluated)
double CoefficientOfDetermination(double SSres, double SStot, long points);

// sum / count, or 0 for no values.
double MeanOf(double sum, double count);

}  // namespace morlan
