// A figure's data as CSV (core/csv_text.h), in the units its axes show:
// one record per distinct x of the markers and curves, ascending; a
// column for x, then for each series its measured y and, when it has a
// curve, the curve's y (and its residuals when it has them), empty where
// the series has no value at that x.
// The header names each column with its quantity and unit. Empty for a
// figure of kind None.
#pragma once

#include <string>

#include "plotting/figure.h"

namespace morlan {

std::string FigureCsv(const Figure& figure);

}  // namespace morlan
