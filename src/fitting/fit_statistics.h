// The fit-quality measures both analyzers report, with defined values
// where the plain formulas have none, so that no report and no result
// row ever carries NaN or an infinity.
#pragma once

namespace morlan {

// R2 = 1 - SSres / SStot over `points` data points. Without a spread of
// the observed values the quotient has no value, and R2 is defined as:
//   no points                      -> 0
//   SStot = 0 and SSres = 0        -> 1 (the model meets every point)
//   SStot = 0 and SSres > 0        -> 0
//   SSres or SStot not finite      -> 0 (the model cannot be evaluated)
double CoefficientOfDetermination(double SSres, double SStot, long points);

// A residual sum of squares as handed out: the sum itself, or 0 when it
// is not a finite number (the model cannot be evaluated at some point;
// the fit that ends there says so and carries status 3).
double ReportedSum(double sum);

// sum / count, or 0 for no values.
double MeanOf(double sum, double count);

}  // namespace morlan
