// The tables: the rebuilt decay curves in SpreadSheet1, the fitted decay
// curves or the fitted Stern-Volmer curve in SpreadSheet2.
//
// Each builder clears the table (ClearSheet), switches the grid's
// repainting off while it fills and on at the end, and writes every cell by
// Locate(column, row) and Value(text). Row 0 and column 0 are headers. A
// table too small for what it must hold is enlarged (never shrunk), so no
// data column is left out; the decay tables need 51 rows and DataCount + 1
// columns.
//
// Decay tables: rows 1..50 of column 0 hold Time(k), k = 0..49, of column 1,
// as "0.00e+00" seconds when TimeScale is 0, otherwise in ns as "####0.##".
// An intensity cell for a base-10 logarithm v holds 10^v as "0.###e+#" when
// IntensityScale is 0, otherwise v as "#0.###".
#pragma once

#include "core/model_functions.h"
#include "plotting/plot_targets.h"

namespace morlan {

inline constexpr int kDecayTableRows = 51;
inline constexpr int kDecayTableSamples = 50;

// SpreadSheet1, "Experimental Decay": the time column; row 0 of column j
// Qtotal as "0.#####"; rows 1..50 intensity cells of LogI(0..49).
void FillExperimentalTable(const PlotTargets& t);

// SpreadSheet2 (the title is the caller's): row 0 of column j Qtotal as
// "0.00e+00"; the time column; rows 1..50 intensity cells of FitLogI(0..49).
void FillFittedDecayTable(const PlotTargets& t);

// SpreadSheet2, "Stern-Volmer (Fitting)": rows 1, 2, ... hold q and
// getfvalue(q), both "#.###e+#", for q from 0 while q <= QtotalMax by
// repeated addition of GridStep(0, QtotalMax / 10) (11 to 51 rows); at most
// as many rows as the table store holds. Row 0 stays empty.
void FillSternVolmerTable(const PlotTargets& t, SternVolmerModelFunction& sternVolmer);

}  // namespace morlan
