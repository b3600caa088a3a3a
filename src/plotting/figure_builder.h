// The figure view: a plot's kept data (plotting/figure.h) drawn for
// reading and printing over any drawing surface, at the surface's size.
//
// What is drawn: a framed plot area with light grid lines at the labelled
// ticks; tick labels beside their grid lines, chosen so that they neither
// collide nor leave the surface (4 to 8 labelled ticks on a linear axis);
// axis titles with units ("t / ns", "log₁₀ I" or "I", "[Q] / M", "Φ₀/Φ",
// "deviation / %"), with a power of ten moved into the title when the
// values are very large or small ("t / 10⁻⁸ s"); data as markers, fitted
// curves as one line each; for the decay and deviation plots a legend of
// the columns' concentrations beside the plot area, the columns coloured
// by FigureColour; for the Stern-Volmer plot the residuals of the fitted
// ratio in a panel under it, sharing its concentration axis, each panel
// with a zero line where zero is shown. Text sizes are in points, so a
// surface of fine pixels (a 300-dpi export) gives the same figure, finer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/platform.h"
#include "plotting/figure.h"

namespace morlan {

// A rectangle on the surface in twips, left < right and top < bottom.
struct FigureBox {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

struct FigureText {
  FigureBox box;  // the text's extent as measured by the surface
  std::string text;
};

// Where everything went, for callers that check or place things.
struct FigureLayout {
  std::vector<FigureBox> plots;        // the plot area of each panel, top first
  std::vector<FigureText> tickLabels;  // every labelled tick of every axis
  std::vector<FigureText> titles;      // the axis titles
  std::vector<FigureText> legend;      // legend heading and entries (key included)
  std::vector<int> linearTickCounts;   // labelled ticks of each linear axis
};

// Which panels of a Stern-Volmer figure to draw; other figures have one.
enum class FigurePanels { All, Main, Residuals };

// Clears the surface and draws the figure over its whole size. Returns the
// layout; an empty one (nothing but a clear) when the figure has no data
// or the surface is too small to hold a plot area.
FigureLayout DrawFigure(const Figure& figure, DrawingSurface& surface,
                        FigurePanels panels = FigurePanels::All);

// Whether the figure has a residual panel to draw.
bool HasResidualPanel(const Figure& figure);

// Colour of column `index` (0-based) of `count`: evenly spaced along a
// perceptually ordered ramp from dark violet through blue and green to
// yellow-green (lightness rising with the index), stopping short of the
// pale yellow end so every colour stands out on white.
Colour FigureColour(int index, int count);

// Labelled tick values of a linear axis over [lo, hi]: the multiples of a
// step of 1, 2, 2.5 or 5 times a power of ten inside the range, 4 to 8 of
// them, the count nearest to 6 among the steps whose ticks `fit` accepts
// (their labels do not collide). When no such step fits: the most ticks
// that fit (at least 2); when none fits at all, the fewest. Empty for a
// range that is not finite or has no width.
std::vector<double> LinearTicks(double lo, double hi,
                                const std::function<bool(const std::vector<double>&)>& fit);

// A tick label: `value` with as many decimals as `step` needs, "−" (the
// minus sign) for negatives and "0" for zero.
std::string TickText(double value, double step);

}  // namespace morlan
