// The plots: decay curves with their fitted lines in Graph1, the deviation
// from the fitted curves or the Stern-Volmer plot in Graph2.
//
// Every builder visits the data columns 1..DataCount (at most
// kMaxDataColumns) and reads the common time grid, Time of column 1, that
// SampleDecayCurves built. Sample ranges never reach past the curve arrays,
// whatever LastPoint holds. Sizing and showing the windows is the caller's
// business; a builder sets the title (where it has one) and the contents.
// PlotDecayCurves must run before DrawFittedDecayCurves and
// PlotSternVolmer before DrawSternVolmerCurve: their Axis clears the plot.
#pragma once

#include "core/model_functions.h"
#include "plotting/plot_targets.h"

namespace morlan {

inline constexpr double kDecayMarkerRadius = 30;        // twips
inline constexpr double kSternVolmerMarkerRadius = 50;  // twips
inline constexpr int kLastMarkerSample = 48;
inline constexpr Colour kSternVolmerRed = RgbColour(255, 0, 0);

// Graph1, "Decay Curves": View(-TimeMax / 10, 0, TimeMax, Log10(FitRegion)),
// so log intensity 0 is at the top and the fit-region level at the bottom
// (one decade, -1, when FitRegion is not between 0 and 1 and the view would
// have no height or stand upside down); Axis(GridStep(0, TimeMax), 1, 1);
// each column's markers for samples 0..48 in its marker colour.
void PlotDecayCurves(const PlotTargets& t);

// Graph1: for each column, in its line colour, the fitted decay
// getfvalue(Time(k), Qtotal) drawn as a line from (0, value at sample 0)
// through samples 1 .. LastPoint of column 1 - 1; the values are stored in
// the column's FitLogI(0 ..).
void DrawFittedDecayCurves(const PlotTargets& t, DecayModelFunction& decay);

// Graph2, "Deviation from fitting curves(%)": View(-TimeMax / 10, 100,
// TimeMax, -100); Axis(GridStep(0, TimeMax), 25, 0); for each column and
// samples 1 .. LastPoint of column 1 - 1 a marker at
// 10^(LogI(k) - f(k, column) + 2) - 100, the percentage by which the rebuilt
// intensity exceeds the fitted one. Sample 0 is not drawn.
void PlotDecayDeviation(const PlotTargets& t, DecayModelFunction& decay);

// Graph2, "Stern-Volmer Plot": View(-QtotalMax / 5, 1.1 PhiRatioMax,
// 1.1 QtotalMax, -PhiRatioMax / 2); Axis(GridStep(0, 1.1 QtotalMax),
// GridStep(0, 1.1 PhiRatioMax), 0); a red marker at (Qtotal, PhiRatio) of
// each column.
void PlotSternVolmer(const PlotTargets& t);

// Graph2: the fitted ratio getfvalue(q) as red line segments from q = 0
// in steps of QtotalMax / 20 while q <= QtotalMax / 20 + QtotalMax (21
// segments up to 1.05 QtotalMax, 20 when the sum overshoots). Nothing when
// QtotalMax is not a positive finite number.
void DrawSternVolmerCurve(const PlotTargets& t, SternVolmerModelFunction& sternVolmer);

}  // namespace morlan
