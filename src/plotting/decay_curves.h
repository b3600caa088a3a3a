// Rebuilding each data column's decay curve from its amplitudes and
// lifetimes on one common time grid.
#pragma once

#include "core/worksheet.h"

namespace morlan {

// Sum of A(i) exp(-t / Tau(i)) over the column's components, 0 when
// Component is outside 1..3.
double DecayValue(double t, const DataColumn& column);

// DecayValue minus `level`.
double DecayMinusLevel(double t, double level, const DataColumn& column);

// Bisects [lo, hi] for the time at which the column's decay falls to
// `level`: stops at the midpoint once the bracket is no wider than `tol` or
// the decay is within `tol` of the level there; moves the high end when the
// sign changes between the low end and the midpoint, the low end otherwise
// (so a level the decay never reaches ends just below hi). Returns 0 when
// maxIter halvings do not stop it.
double FindDecayEndTime(double lo, double hi, double level, double tol, const DataColumn& column,
                        int maxIter);

inline constexpr double kDecaySearchEnd = 1;     // s
inline constexpr double kDecaySearchTol = 1e-7;  // s, and in level units
inline constexpr int kDecaySearchIterations = 500;
inline constexpr int kDecayIntervals = 50;  // Time = 0, TimeMax / 50, ... TimeMax
inline constexpr int kDefaultLastPoint = 49;

// For every data column 1..DataCount (at most kMaxDataColumns): TEnd, the
// time its decay falls to FitRegion; LastPoint 49. TimeMax, the largest
// TEnd rounded to one significant digit (halves up). Then every column's
// Time(k) (t from 0 while t <= TimeMax by repeated addition of TimeMax / 50:
// 51 samples, 50 when the sum overshoots) and LogI(k) = Log10(DecayValue);
// with FitRegionMode 2, LastPoint becomes the first k whose time is past
// the column's TEnd. Never writes past the curve arrays.
void SampleDecayCurves(Worksheet& ws);

// The data columns the builders visit: DataCount kept within
// 0..kMaxDataColumns.
int BuilderColumnCount(const Worksheet& ws);

}  // namespace morlan
