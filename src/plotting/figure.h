// Figure: the data of one plot as the figure view draws it, kept with the
// plot window by the plot builders. Values are in the program's units:
// times in s, concentrations in M, intensities as base-10 logarithms,
// deviations in %.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "core/concentration_unit.h"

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
  // A global decay fit: (t, weighted residual) of every fitted channel,
  // drawn in a panel of its own under the decays.
  std::vector<FigurePoint> residuals;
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
  // The views of a Stern-Volmer figure (plotting/quenching_views.h):
  IntensityLifetime,    // x [Q], y I0/I and tau0/tau; two named series
  ApparentConstant,     // x [Q], y (I0/I - 1)/[Q] in 1/M
  ModifiedSternVolmer,  // x 1/[Q] in 1/M, y I0/(I0 - I); the straight line
  // x time, y log10 counts of the raw decays with their global fit; each
  // series' weighted residuals in a panel of its own, stacked under it.
  GlobalDecay,
};

// What a Stern-Volmer figure keeps for its views: per point the quencher
// concentration, I0/I and tau0/tau (NaN where the column's lifetimes are
// unknown), and the fitted F of a two-site model (NaN for other models).
struct QuenchingData {
  std::vector<double> concentration;  // M
  std::vector<double> intensityRatio;
  std::vector<double> lifetimeRatio;
  double twoSiteF = std::numeric_limits<double>::quiet_NaN();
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
  ConcentrationUnit unit = ConcentrationUnit::M;
  // The legend text of each series where it is a quantity, not a column
  // (the views); empty otherwise.
  std::vector<std::string> seriesNames;
  // Lines of text shown in the plot area's upper left (a view's results).
  std::vector<std::string> notes;
  QuenchingData quenching;  // Stern-Volmer figures
};

}  // namespace morlan
