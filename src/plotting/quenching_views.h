// The views chemists read beside a Stern-Volmer plot to tell static from
// dynamic quenching, built from the Stern-Volmer figure's kept data
// (Figure::quenching):
// - I0/I and tau0/tau against [Q] on one axis, each with its straight line
//   through (0, 1): one line for dynamic quenching, I0/I above tau0/tau for
//   a static part;
// - the apparent constant (I0/I - 1)/[Q] against [Q] with its straight
//   line a + b[Q] (flat for one mechanism, rising for static and dynamic
//   together, where a = KD + KS and b = KD KS);
// - the modified (Lehrer) plot I0/(I0 - I) against 1/[Q], whose straight
//   line 1/fa + 1/(fa Ka [Q]) gives the accessible fraction fa and its
//   constant Ka; beside it, for a two-site fit, fa = 1/(1 + F).
#pragma once

#include <string>
#include <vector>

#include "plotting/figure.h"

namespace morlan {

// y = intercept + slope x by ordinary least squares over the finite
// points; `ok` false with fewer than two of them or without spread in x.
struct StraightLine {
  double intercept = 0;
  double slope = 0;
  bool ok = false;
};
StraightLine FitStraightLine(const std::vector<FigurePoint>& points);
// The least-squares slope of y = 1 + slope x (a line through (0, 1));
// `ok` false without a point at x != 0.
StraightLine FitLineThroughOne(const std::vector<FigurePoint>& points);

// The modified Stern-Volmer line over the points with [Q] > 0 and
// I0/I > 1: fa = 1 / intercept, Ka = intercept / slope (1/M). `ok` false
// when the line cannot be drawn or its intercept or slope is not positive.
struct ModifiedSternVolmerFit {
  StraightLine line;  // y = I0/(I0 - I), x = 1/[Q] in 1/M
  double fa = 0;
  double Ka = 0;
  bool ok = false;
};
ModifiedSternVolmerFit FitModifiedSternVolmer(const QuenchingData& data);

// The two-site model's accessible fraction from its F: 1 / (1 + F).
double TwoSiteFraction(double F);

// The three views, in the order the plot window offers them.
inline constexpr FigureKind kQuenchingViews[] = {FigureKind::IntensityLifetime, FigureKind::ApparentConstant,
                                                 FigureKind::ModifiedSternVolmer};
bool IsQuenchingView(FigureKind kind);
// The view's name as the plot window lists it, and the file name part
// the batch front end writes it under.
std::string QuenchingViewName(FigureKind view);
std::string QuenchingViewFileName(FigureKind view);

// The view of a Stern-Volmer figure (same unit); a figure of kind None
// when `sternVolmer` is not one or `view` is not a view. The series of a
// view are named, its notes give the lines' constants in the figure's unit.
Figure QuenchingView(const Figure& sternVolmer, FigureKind view);

}  // namespace morlan
