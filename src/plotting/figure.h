// Figure: the data of one plot as the figure view draws it, kept with the
// plot window by the plot builders. Values are in the program's units:
// times in s, concentrations in M, intensities as base-10 logarithms,
// deviations in %.
#pragma once

#include <vector>

namespace morlan {

struct FigurePoint {
  double x = 0;
  double y = 0;
};

// One data column: its markers and, once fitted, its fitted curve.
struct FigureSeries {
  double concentration = 0;          // M, the legend's text
  std::vector<FigurePoint> markers;  // measured (or rebuilt) data
  std::vector<FigurePoint> curve;    // fitted values, drawn as one line
};

// Where the fitted curve lies with 95 % confidence at x.
struct FigureBandPoint {
  double x = 0;
  double low = 0;
  double high = 0;
};

enum class FigureKind {
  None,         // nothing plotted yet
  Decay,        // x time, y log10 I
  Deviation,    // x time, y deviation from the fitted curve in %
  SternVolmer,  // x [Q], y ratio; one series
};

struct Figure {
  FigureKind kind = FigureKind::None;
  bool nanoseconds = true;    // time axis in ns (the tables' setting), else in s
  bool logIntensity = false;  // y as log10 I on a linear axis, else I on a log axis
  std::vector<FigureSeries> series;
  // Stern-Volmer: (Q, measured ratio - fitted ratio) of every point once
  // a curve is drawn.
  std::vector<FigurePoint> residuals;
  // Stern-Volmer: the 95 % confidence band of the fitted curve once a fit
  // has given one; drawn as a light band under the curve.
  std::vector<FigureBandPoint> band;
};

}  // namespace morlan
